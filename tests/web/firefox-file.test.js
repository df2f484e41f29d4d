// The page as one file (build-web/oddball.html), opened from the disk in firefox.
'use strict';
require('./checks').engineTests('firefox', 'file');
