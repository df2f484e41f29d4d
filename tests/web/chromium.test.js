// The page's checks in Debian's chromium.
'use strict';
require('./checks').engineTests('chromium');
