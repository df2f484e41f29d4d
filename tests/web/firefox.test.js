// The page's checks in Debian's firefox-esr, and a sound server slow to start.
'use strict';
require('./checks').engineTests('firefox', 'served', { late: true });
