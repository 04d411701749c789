// Counts passed and failed test cases over every JUnit report in a folder and prints the summary
// line. The steps that wrote them are listed in the folder's steps.tsv (name, exit status, report
// file name or nothing); a step that failed without a failed case in its report (a build that
// broke, a suite that could not start) and a step that wrote no report are failed cases of their
// own, and so is a run that counted nothing: the summary and the exit status always agree. Exits 1
// when a case failed.
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

const folder = process.argv[2];

// The cases of one JUnit report, counted by outcome.
function countReport(xml) {
  const counts = { passed: 0, failed: 0, skipped: 0 };
  for (const match of xml.matchAll(/<testcase\b[^>]*?(\/>|>([\s\S]*?)<\/testcase>)/g)) {
    const body = match[2] ?? "";
    if (/<(failure|error)\b/.test(body)) counts.failed += 1;
    else if (/<skipped\b/.test(body) || /status="notrun"/.test(match[0])) counts.skipped += 1;
    else counts.passed += 1;
  }
  return counts;
}

function readSteps() {
  const ledger = join(folder, "steps.tsv");
  if (!existsSync(ledger)) return [];
  return readFileSync(ledger, "utf8")
    .split("\n")
    .filter((line) => line !== "")
    .map((line) => {
      const [name, code, report = ""] = line.split("\t");
      return { name, code: Number(code), report };
    });
}

const reports = new Map();
for (const name of readdirSync(folder).filter((file) => file.endsWith(".xml"))) {
  reports.set(name, countReport(readFileSync(join(folder, name), "utf8")));
}
let passed = 0;
let failed = 0;
let skipped = 0;
for (const counts of reports.values()) {
  passed += counts.passed;
  failed += counts.failed;
  skipped += counts.skipped;
}

// A failure that no report's case shows would otherwise vanish from the count.
for (const step of readSteps()) {
  const report = step.report === "" ? undefined : reports.get(step.report);
  if (step.report !== "" && report === undefined) {
    failed += 1;
    console.log(`failed: ${step.name} (exit status ${step.code}, no report ${step.report})`);
  } else if (step.code !== 0 && (report?.failed ?? 0) === 0) {
    failed += 1;
    console.log(`failed: ${step.name} (exit status ${step.code})`);
  }
}

if (passed + failed + skipped === 0) {
  failed += 1;
  console.log("failed: no test case was counted");
}

const tail = skipped > 0 ? `, ${skipped} skipped` : "";
console.log(`${passed} passed, ${failed} failed${tail}`);
process.exit(failed > 0 ? 1 : 0);
