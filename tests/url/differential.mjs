// Runs vornex-url over a corpus of URLs in one process and compares every field of every answer
// with whatwg-url, the URL Standard's reference implementation (tests/url/package.json). Node's
// own URL follows an older version of the standard; it is asked too, as a second opinion that is
// named where it agrees and listed where it does not, but it decides nothing.
//
// Usage: node differential.mjs CORPUS TOOL [TOOL_ARGUMENTS...]
//   node differential.mjs corpus.jsonl build/debug/tools/vornex-url
//   node differential.mjs corpus.jsonl /usr/lib/wine/wine64 build/windows/tests/vornex-url.exe
//
// A corpus line is {"input": URL} or {"input": URL, "base": BASE}. A line where this parser
// answers otherwise than whatwg-url on purpose says why in "differs" and pins this parser's own
// answer in "expected" ({"failure": true} or the fields that matter); docs/url.md lists them.
// Exit status 1 on any mismatch, and on a tool that crashes or answers out of step.
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";

const [corpusPath, tool, ...toolArguments] = process.argv.slice(2);
if (!tool || !corpusPath) {
  console.error("usage: node differential.mjs CORPUS TOOL [TOOL_ARGUMENTS...]");
  process.exit(2);
}

let WhatwgURL;
try {
  ({ URL: WhatwgURL } = await import("whatwg-url"));
} catch {
  console.error("whatwg-url is missing: run `npm ci --prefix tests/url` (scripts/install-deps.sh --test does)");
  process.exit(2);
}

const fields = ["href", "protocol", "username", "password", "host", "hostname", "port", "pathname",
  "search", "hash", "origin"];

const cases = [];
readFileSync(corpusPath, "utf8").split("\n").forEach((line, index) => {
  if (line.trim() === "") return;
  try {
    cases.push({ line: index + 1, ...JSON.parse(line) });
  } catch (e) {
    console.error(`${corpusPath}:${index + 1}: not JSON: ${e.message}`);
    process.exit(2);
  }
});

// A malformed line in the middle must get an error answer without ending the run.
const requests = cases.map(({ input, base }) => JSON.stringify(base === undefined ? { input } : { input, base }));
const probe = Math.floor(requests.length / 2);
requests.splice(probe, 0, "{not json");

const run = spawnSync(tool, toolArguments, { input: requests.join("\n") + "\n", encoding: "utf8", maxBuffer: 1 << 28 });
if (run.error || run.status !== 0) {
  console.error(`vornex-url failed: ${run.error ?? `status ${run.status}, signal ${run.signal}`}\n${run.stderr}`);
  process.exit(1);
}
// A Windows program writes "\r\n"; JSON reads the "\r" as white space.
const answers = run.stdout.split("\n").filter((line) => line.trim() !== "").map((line) => JSON.parse(line));
if (answers.length !== requests.length) {
  console.error(`vornex-url answered ${answers.length} lines for ${requests.length} requests`);
  process.exit(1);
}
let failed = 0;
if (typeof answers[probe].error !== "string") {
  console.error(`a malformed line got ${JSON.stringify(answers[probe])} instead of an error`);
  failed++;
}
answers.splice(probe, 1);

function parsedBy(URLClass, { input, base }) {
  let url;
  try {
    url = base === undefined ? new URLClass(input) : new URLClass(input, base);
  } catch {
    return { failure: true };
  }
  return Object.fromEntries(fields.map((field) => [field, url[field]]));
}

const show = (value) => JSON.stringify(value);
const summary = (answer) => (answer.failure ? "failure" : show(answer.href));

// The fields in which `got` is not `want`; `want` may name only some fields.
function differences(want, got) {
  if (want.failure || got.failure) {
    return want.failure === got.failure ? [] : [`expected ${summary(want)}, got ${got.failure ? "failure" : show(got)}`];
  }
  return fields.filter((field) => field in want && want[field] !== got[field])
    .map((field) => `${field}: expected ${show(want[field])}, got ${show(got[field])}`);
}

let passed = 0;
let choices = 0;
const nodeDisagrees = [];
cases.forEach((testCase, i) => {
  const reference = parsedBy(WhatwgURL, testCase);
  const node = parsedBy(URL, testCase);
  const got = answers[i];
  const label = `line ${testCase.line}: ${show(testCase.input)}${testCase.base === undefined ? "" : ` against ${show(testCase.base)}`}`;
  const nodeAgrees = differences(reference, node).length === 0;
  if (!nodeAgrees) nodeDisagrees.push(`${label}: whatwg-url ${summary(reference)}, Node ${summary(node)}`);

  if (testCase.differs !== undefined) {
    choices++;
    const wrong = differences(testCase.expected ?? {}, got);
    if (testCase.expected === undefined) wrong.push("a \"differs\" line needs the parser's own answer in \"expected\"");
    if (differences(reference, got).length === 0) wrong.push(`agrees with whatwg-url now (${testCase.differs}): the exception can go`);
    if (wrong.length) {
      failed++;
      console.log(`FAIL ${label}\n  ${wrong.join("\n  ")}`);
    } else {
      passed++;
    }
    return;
  }
  const wrong = differences(reference, got);
  if (wrong.length) {
    failed++;
    console.log(`FAIL ${label} (whatwg-url${nodeAgrees ? " and Node agree" : `; Node: ${summary(node)}`})\n  ${wrong.join("\n  ")}`);
  } else {
    passed++;
  }
});

if (nodeDisagrees.length) {
  console.log(`Node's URL differs from whatwg-url on ${nodeDisagrees.length} cases (it follows an older URL Standard):`);
  for (const line of nodeDisagrees) console.log(`  ${line}`);
}
console.log(`${choices} of the cases are documented differences from whatwg-url (docs/url.md)`);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
