// Runs a WebAssembly module that `kivoc -o NAME --target wasm32-wasi` linked,
// the way kivoc runs a program in its JIT: the module's `main` is called with
// no arguments and its result printed as "Result: N".
//
//   node tests/tools/run_wasm.mjs NAME.wasm
//
// WASI preview1 serves the C library's imports. Other imports are host
// functions the WebAssembly runtime object leaves out (files, sockets,
// processes, threads...): a call to one stops the program with status 70.
// A program that exits on its own (a fault the runtime reports) keeps its
// status.
import { readFileSync, writeSync } from 'node:fs';
import { WASI } from 'node:wasi';

const path = process.argv[2];
if (!path) {
  process.stderr.write('usage: node run_wasm.mjs MODULE.wasm\n');
  process.exit(2);
}

class Unavailable extends Error {}

const wasi = new WASI({ version: 'preview1', args: [path], env: {}, returnOnExit: true });
const module = new WebAssembly.Module(readFileSync(path));
const imports = { wasi_snapshot_preview1: wasi.wasiImport };
for (const { module: from, name, kind } of WebAssembly.Module.imports(module)) {
  if (from === 'wasi_snapshot_preview1') continue;
  if (kind !== 'function') {
    process.stderr.write(`Error: the module imports ${kind} ${from}.${name}, which nothing provides\n`);
    process.exit(70);
  }
  imports[from] ??= {};
  imports[from][name] = () => {
    throw new Unavailable(`Error: ${name} is not available to WebAssembly programs`);
  };
}
const instance = new WebAssembly.Instance(module, imports);
const exports = instance.exports;
if (typeof exports.main !== 'function') {
  process.stderr.write('Error: the module exports no main function\n');
  process.exit(70);
}

// The status of a proc_exit call: node's WASI unwinds with a symbol and
// keeps the code on the WASI object under that symbol.
function exitStatus(error) {
  if (typeof error === 'symbol' && typeof wasi[error] === 'number') return wasi[error];
  return undefined;
}

let result;
try {
  // A module linked without an entry has no _start: static constructors run
  // through _initialize when the C library supplies it, else directly.
  wasi.initialize(instance);
  if (typeof exports._initialize !== 'function' && typeof exports.__wasm_call_ctors === 'function') {
    exports.__wasm_call_ctors();
  }
  result = exports.main();
  if (typeof exports.fflush === 'function') exports.fflush(0);
} catch (error) {
  if (error instanceof Unavailable) {
    writeSync(2, `${error.message}\n`);
    process.exit(70);
  }
  const status = exitStatus(error);
  if (status !== undefined) process.exit(status);
  writeSync(2, `Error: the program crashed (${error.message})\n`);
  process.exit(70);
}
writeSync(1, `Result: ${BigInt.asIntN(64, BigInt(result))}\n`);
