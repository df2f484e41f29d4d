// A reporter for node's test runner that writes one line for each test that
// failed: "lockup" if it failed because Firefox stopped answering with every
// content process idle (see engines.js), "fail" for any other failure, a tab, and
// the test's name. run.sh runs the files that locked up again (at most four times) only if
// every failure of the run was such a lockup.
'use strict';

module.exports = async function* lockups(source) {
  for await (const { type, data } of source) {
    if (type !== 'test:fail') continue;
    const error = data.details && data.details.error;
    // A test that failed because one of its subtests did: the subtest says why.
    if (error && error.failureType === 'subtestsFailed') continue;
    const text = `${error && error.message} ${error && error.cause && error.cause.message}`;
    yield `${/Firefox stopped answering: every content process idle/.test(text) ? 'lockup' : 'fail'}\t${data.name}\n`;
  }
};
