// The page's own rules in Debian's chromium: the key rule against headless
// and the window, the query's flags, a sound the browser holds back.
'use strict';
require('./checks').engineTests('chromium', 'rules');
