// Runs vornex-url over a corpus of URLs and compares every field with what Node's URL reports.
// Usage: node differential.mjs path/to/vornex-url path/to/corpus.jsonl
// Exit status 1 on any mismatch, and on a tool that crashes or answers out of step.
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";

const [tool, corpusPath] = process.argv.slice(2);
if (!tool || !corpusPath) {
  console.error("usage: node differential.mjs VORNEX_URL CORPUS");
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

const run = spawnSync(tool, [], { input: requests.join("\n") + "\n", encoding: "utf8", maxBuffer: 1 << 28 });
if (run.error || run.status !== 0) {
  console.error(`vornex-url failed: ${run.error ?? `status ${run.status}, signal ${run.signal}`}\n${run.stderr}`);
  process.exit(1);
}
const answers = run.stdout.split("\n").filter((line) => line !== "").map((line) => JSON.parse(line));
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

function expected({ input, base }) {
  let url;
  try {
    url = base === undefined ? new URL(input) : new URL(input, base);
  } catch {
    return { failure: true };
  }
  return Object.fromEntries(fields.map((field) => [field, url[field]]));
}

const show = (value) => JSON.stringify(value);
let passed = 0;
let skipped = 0;
cases.forEach((testCase, i) => {
  const want = expected(testCase);
  const got = answers[i];
  const differences = want.failure || got.failure
    ? (want.failure === got.failure ? [] : [`expected ${want.failure ? "failure" : show(want.href)}, got ${got.failure ? "failure" : show(got)}`])
    : fields.filter((field) => want[field] !== got[field])
        .map((field) => `${field}: expected ${show(want[field])}, got ${show(got[field])}`);
  const label = `line ${testCase.line}: ${show(testCase.input)}${testCase.base === undefined ? "" : ` against ${show(testCase.base)}`}`;
  if (testCase.skip) {
    skipped++;
    console.log(`SKIP ${label} (${testCase.skip})${differences.length ? "" : " — agrees now; the skip can go"}`);
    return;
  }
  if (differences.length) {
    failed++;
    console.log(`FAIL ${label}\n  ${differences.join("\n  ")}`);
  } else {
    passed++;
  }
});

console.log(`${passed} passed, ${failed} failed, ${skipped} skipped`);
process.exit(failed ? 1 : 0);
