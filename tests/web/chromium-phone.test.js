// The page in Debian's chromium as a phone: 390 x 844, touch, 3 pixels a point.
'use strict';
require('./checks').engineTests('chromium', 'phone');
