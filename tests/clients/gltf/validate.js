// Runs the Khronos glTF validator on each binary glTF file named on the
// command line. Prints one line of counts per file, then every message the
// validator gave, and ends with status 0 only when no file has an error or a
// warning; infos and hints are shown but do not fail. Status 2: a file could
// not be read or the validator could not be loaded.
'use strict';

const fs = require('fs');
const path = require('path');

let validator;
try {
  validator = require('gltf-validator');
} catch (error) {
  console.error('gltf-validator is not installed: run "npm ci" in ' + __dirname);
  process.exit(2);
}

async function main(files) {
  if (files.length === 0) {
    console.error('usage: node validate.js FILE.glb...');
    return 2;
  }
  let status = 0;
  for (const file of files) {
    let bytes;
    try {
      bytes = new Uint8Array(fs.readFileSync(file));
    } catch (error) {
      console.error(file + ': cannot be read: ' + error.message);
      return 2;
    }
    let report;
    try {
      report = await validator.validateBytes(bytes, {
        uri: path.basename(file),
        maxIssues: 0,  // no limit
        externalResourceFunction: (uri) => Promise.reject(new Error('external resource ' + uri)),
      });
    } catch (error) {
      console.log(`${file}: not read as glTF: ${error && error.message ? error.message : error}`);
      status = 1;
      continue;
    }
    const issues = report.issues;
    console.log(`${file}: ${issues.numErrors} errors, ${issues.numWarnings} warnings, ` +
                `${issues.numInfos} infos, ${issues.numHints} hints`);
    for (const m of issues.messages) {
      const severity = ['error', 'warning', 'info', 'hint'][m.severity] || m.severity;
      console.log(`  ${severity} ${m.code} at ${m.pointer || m.offset || ''}: ${m.message}`);
    }
    if (issues.numErrors > 0 || issues.numWarnings > 0) status = 1;
  }
  return status;
}

main(process.argv.slice(2)).then((status) => process.exit(status), (error) => {
  console.error(error && error.stack ? error.stack : String(error));
  process.exit(2);
});
