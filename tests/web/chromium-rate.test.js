// The page in Debian's chromium when the browser refuses an audio
// context at the card's rate: the sound plays through the browser's rate
// conversion.
'use strict';
require('./checks').engineTests('chromium', 'rate');
