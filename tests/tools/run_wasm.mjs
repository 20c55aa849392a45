// Runs a WebAssembly module that `kivoc -o NAME --target wasm32-wasi` linked,
// the way kivoc runs a program in its JIT: the module's `main` is called with
// no arguments and its result printed as "Result: N", on a line of its own.
//
//   node tests/tools/run_wasm.mjs NAME.wasm
//
// WASI preview1 serves the C library's imports. Other imports are host
// functions the WebAssembly runtime object leaves out (files, sockets,
// processes, threads...): a call to one stops the program with status 70.
// A program that exits on its own (a fault the runtime reports) keeps its
// status. `main` runs with a stack as large as the one native programs get;
// a recursion that exhausts it, or the module's own stack in linear memory,
// ends with "Error: stack overflow" and status 70, as natively.
import { spawnSync } from 'node:child_process';
import { readFileSync, writeSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { WASI } from 'node:wasi';

// The stack of a native program's `main` (kivoc's JIT and linked programs),
// in KiB as node's --stack-size takes it; the process's stack limit is set a
// little above it, so node meets its own limit before the system's.
const kStackKib = 256 * 1024;
const kStackLimitKib = kStackKib + 40 * 1024;
const kFatalStatus = 70;
const kChildMark = 'KIVO_RUN_WASM_CHILD';

const path = process.argv[2];
if (!path) {
  process.stderr.write('usage: node run_wasm.mjs MODULE.wasm\n');
  process.exit(2);
}
if (process.env[kChildMark] === '1') {
  runModule(path);
} else {
  // A process's main-thread stack can only be enlarged before it starts:
  // run again under a raised limit (as it is, when the limit cannot be
  // raised).
  const script = 'if ulimit -s "$1" 2>/dev/null; then shift; exec "$@"; fi; node=$2; shift 3; exec "$node" "$@"';
  const node = process.execPath;
  const args = [fileURLToPath(import.meta.url), path];
  const child = spawnSync(
    '/bin/sh',
    ['-c', script, 'sh', String(kStackLimitKib), node, `--stack-size=${kStackKib}`, ...process.execArgv, ...args],
    { stdio: 'inherit', env: { ...process.env, [kChildMark]: '1' } },
  );
  if (child.error) {
    writeSync(2, `Error: node could not be started again (${child.error.message})\n`);
    process.exit(kFatalStatus);
  }
  if (child.status === null) {
    writeSync(2, `Error: the program crashed (${child.signal})\n`);
    process.exit(kFatalStatus);
  }
  process.exit(child.status);
}

function runModule(path) {
  class Unavailable extends Error {}

  const wasi = new WASI({ version: 'preview1', args: [path], env: {}, returnOnExit: true });
  const module = new WebAssembly.Module(readFileSync(path));
  // Whether what the program wrote to stdout last ends inside a line: the
  // "Result:" line then starts with a newline of its own, as in the JIT.
  let insideLine = false;
  let memory;
  const fdWrite = wasi.wasiImport.fd_write;
  const wasiImport = {
    ...wasi.wasiImport,
    fd_write(fd, iovs, count, writtenAt) {
      const status = fdWrite(fd, iovs, count, writtenAt);
      if (fd === 1 && status === 0) insideLine = endsInsideLine(iovs, count, writtenAt) ?? insideLine;
      return status;
    },
  };
  // The last byte fd_write wrote, read from its buffers: whether it ends a
  // line, or undefined when it wrote nothing.
  function endsInsideLine(iovs, count, writtenAt) {
    const view = new DataView(memory.buffer);
    let left = view.getUint32(writtenAt, true);
    let last;
    for (let i = 0; i < count && left > 0; i++) {
      const base = view.getUint32(iovs + 8 * i, true);
      const length = Math.min(view.getUint32(iovs + 8 * i + 4, true), left);
      if (length > 0) last = view.getUint8(base + length - 1);
      left -= length;
    }
    return last === undefined ? undefined : last !== 0x0a;
  }
  const imports = { wasi_snapshot_preview1: wasiImport };
  for (const { module: from, name, kind } of WebAssembly.Module.imports(module)) {
    if (from === 'wasi_snapshot_preview1') continue;
    if (kind !== 'function') {
      writeSync(2, `Error: the module imports ${kind} ${from}.${name}, which nothing provides\n`);
      process.exit(kFatalStatus);
    }
    imports[from] ??= {};
    imports[from][name] = () => {
      throw new Unavailable(`Error: ${name} is not available to WebAssembly programs`);
    };
  }
  const instance = new WebAssembly.Instance(module, imports);
  const exports = instance.exports;
  memory = exports.memory;
  // Reachable until the process ends: with these collected while `main`
  // ran, node was seen to crash in modules that grow their memory.
  globalThis.kivoRunningModule = { wasi, module, instance, memory: exports.memory };
  if (typeof exports.main !== 'function') {
    writeSync(2, 'Error: the module exports no main function\n');
    process.exit(kFatalStatus);
  }

  // The status of a proc_exit call: node's WASI unwinds with a symbol and
  // keeps the code on the WASI object under that symbol.
  function exitStatus(error) {
    if (typeof error === 'symbol' && typeof wasi[error] === 'number') return wasi[error];
    return undefined;
  }

  // The module's stack lies at the bottom of linear memory ("--stack-first"):
  // one that ran out has moved its stack pointer below address 0, where
  // every access traps.
  function stackRanOut() {
    const pointer = exports.__stack_pointer;
    return pointer instanceof WebAssembly.Global && pointer.value < 0;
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
      process.exit(kFatalStatus);
    }
    const status = exitStatus(error);
    if (status !== undefined) process.exit(status);
    try {
      // What the program printed before the fault is kept, as natively.
      if (typeof exports.fflush === 'function') exports.fflush(0);
    } catch {
      // The fault left the C library unusable: its buffer is lost.
    }
    if (error instanceof RangeError || (error instanceof WebAssembly.RuntimeError && stackRanOut())) {
      writeSync(2, 'Error: stack overflow\n');
    } else {
      writeSync(2, `Error: the program crashed (${error.message})\n`);
    }
    process.exit(kFatalStatus);
  }
  writeSync(1, `${insideLine ? '\n' : ''}Result: ${BigInt.asIntN(64, BigInt(result))}\n`);
}
