// The page in Debian's firefox-esr when its sound output is slow to start,
// and when it never starts.
'use strict';
require('./checks').engineTests('firefox', 'sound');
