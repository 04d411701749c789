// Counts passed and failed test cases over every JUnit report in a folder and prints the summary
// line. Exits 1 when a case failed or no report was written.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

const folder = process.argv[2];
let passed = 0;
let failed = 0;
let skipped = 0;
const reports = readdirSync(folder).filter((name) => name.endsWith(".xml"));
for (const name of reports) {
  const xml = readFileSync(join(folder, name), "utf8");
  for (const match of xml.matchAll(/<testcase\b[^>]*?(\/>|>([\s\S]*?)<\/testcase>)/g)) {
    const body = match[2] ?? "";
    if (/<(failure|error)\b/.test(body)) failed += 1;
    else if (/<skipped\b/.test(body) || /status="notrun"/.test(match[0])) skipped += 1;
    else passed += 1;
  }
}
const tail = skipped > 0 ? `, ${skipped} skipped` : "";
console.log(`${passed} passed, ${failed} failed${tail}`);
process.exit(failed > 0 || reports.length === 0 ? 1 : 0);
