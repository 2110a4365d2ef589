// The page's rule for the games it keeps (web/runs.js): the last 50 by their start, and every
// game that reached the ending, whatever its age. No browser: the page's script is run alone.
//
//     node runs_test.mjs
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import vm from 'node:vm';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const context = vm.createContext({});
vm.runInContext(fs.readFileSync(path.join(HERE, '..', '..', 'web', 'runs.js'), 'utf8'), context);
const {runsToDrop} = context.vorlimbaRuns;

// Runs started at 0 .. count - 1, out of order (count prime to 7), those in `endings`
// reaching the ending.
function runs(count, endings = []) {
  const all = Array.from({length: count}, (_, i) => ({started: i, ending: endings.includes(i)}));
  return all.map((_, i) => all[(i * 7) % count]);
}

const cases = [
  // [what, runs, the starts dropped]
  ['none', runs(0), []],
  ['fifty', runs(50), []],
  ['fifty-one: the oldest goes', runs(51), [0]],
  ['fifty-one, the oldest reached the ending', runs(51, [0]), []],
  ['sixty, two old endings and a new one', runs(60, [2, 5, 59]), [0, 1, 3, 4, 6, 7, 8, 9]],
];
let failed = 0;
for (const [what, given, want] of cases) {
  const got = runsToDrop(given).map((r) => r.started).sort((a, b) => a - b);
  if (JSON.stringify(got) !== JSON.stringify(want)) {
    console.log(`FAIL ${what}: dropped ${got}, not ${want}`);
    ++failed;
  } else {
    console.log(`ok ${what}`);
  }
}
process.exitCode = failed ? 1 : 0;
