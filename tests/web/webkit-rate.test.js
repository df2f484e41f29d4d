// The page in WebKitGTK's MiniBrowser when the browser refuses an audio
// context at the card's rate: the sound plays through the browser's rate
// conversion.
'use strict';
require('./checks').engineTests('webkit', 'rate');
