// The page's sharp shader in Debian's chromium, on its WebGL that runs on the
// CPU, against the program's own sharp picture.
'use strict';
require('./checks').engineTests('chromium', 'shader');
