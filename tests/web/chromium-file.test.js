// The page as one file (build-web/oddball.html), opened from the disk in chromium.
'use strict';
require('./checks').engineTests('chromium', 'file');
