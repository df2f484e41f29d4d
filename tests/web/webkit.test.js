// The page's checks in WebKitGTK's MiniBrowser, the engine of Safari.
'use strict';
require('./checks').engineTests('webkit');
