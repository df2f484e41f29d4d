// The page's checks in Debian's chromium, served from 127.0.0.1, and from a
// name that is not a secure origin through the script processor.
'use strict';
require('./checks').engineTests('chromium', 'served', { insecure: true });
