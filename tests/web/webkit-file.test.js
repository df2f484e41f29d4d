// The page as one file (build-web/oddball.html), opened from the disk in webkit.
'use strict';
require('./checks').engineTests('webkit', 'file');
