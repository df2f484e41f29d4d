// The page's checks in Debian's chromium, served from 127.0.0.1.
'use strict';
require('./checks').engineTests('chromium');
