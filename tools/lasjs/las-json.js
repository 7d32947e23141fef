// Reads one LAS file with the independent reader las-js and prints what it
// found as JSON: the version and wrap flags, the curves with their units
// (in file order) and the data rows. Used by the tests to check the LAS
// files the program writes.
'use strict';
const { Las } = require('las-js');

async function main() {
  const path = process.argv[2];
  if (!path) {
    process.stderr.write('usage: node las-json.js FILE.LAS\n');
    process.exit(2);
  }
  const las = new Las(path);
  const params = await las.curveParams();
  const curves = (await las.header()).map((mnemonic) => ({
    mnemonic,
    unit: params[mnemonic] ? params[mnemonic].unit : null,
  }));
  const out = {
    version: await las.version(),
    wrap: await las.wrap(),
    curves,
    rows: await las.data(),
  };
  process.stdout.write(JSON.stringify(out));
}

main().catch((error) => {
  process.stderr.write(String(error && error.stack ? error.stack : error) + '\n');
  process.exit(1);
});
