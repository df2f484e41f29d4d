// The page's checks in Debian's firefox-esr.
'use strict';
require('./checks').engineTests('firefox');
