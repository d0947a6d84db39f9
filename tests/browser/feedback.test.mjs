// Named mistakes on the lesson page, with real key presses in headless
// Chromium: a wrong answer that one slip explains is answered with the
// slip's sentence, as the window words it; another wrong answer and a right
// one are not.  Arguments: the Chromium program, quorlane-cli, the examples
// directory and a directory to write the pages to.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";

const [chromium, cli, examples, out] = process.argv.slice(2);
mkdirSync(out, { recursive: true });

// The page of a lesson made by quorlane-cli.
function lesson(name, algorithm, semiring, matrix) {
  const file = path.join(out, name);
  writeFileSync(file, execFileSync(cli, ["compute", "--steps", "--format", "lesson", algorithm, semiring, path.join(examples, matrix)]));
  return file;
}

const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  // The tests run as root in CI, where Chromium's sandbox cannot start.
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run"],
});

let failed = 0;
async function check(name, body) {
  try {
    await body();
    console.log(`ok: ${name}`);
  } catch (error) {
    failed++;
    console.log(`FAILED: ${name}\n${error.stack}`);
  }
}

async function open(file) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1280, height: 900 });
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  await page.goto(pathToFileURL(file).href, { waitUntil: "load" });
  const data = await page.evaluate(() => JSON.parse(document.getElementById("lesson-data").textContent));
  return { page, data, errors };
}

const cell = (i, j) => `#grid [data-row="${i}"][data-column="${j}"]`;
const text = (page, selector) => page.$eval(selector, (e) => e.textContent);
const mistakeOf = (page, i, j) => page.$eval(`${cell(i, j)} ~ .mistake`, (e) => e.textContent).catch(() => null);

async function typeInto(page, i, j, answer) {
  await page.click(cell(i, j));
  await page.keyboard.down("Control");
  await page.keyboard.press("KeyA");
  await page.keyboard.up("Control");
  await page.keyboard.press("Backspace");
  await page.keyboard.type(answer);
}

// Shift+Enter checks the cell the student is at.
async function checkCell(page) {
  await page.keyboard.down("Shift");
  await page.keyboard.press("Enter");
  await page.keyboard.up("Shift");
}

// The first cell of step (from 1) with a telling mistake: [i, j, entry].
function telling(step) {
  for (const [i, row] of step.mistakes.entries())
    for (const [j, entries] of row.entries()) if (entries.length > 0) return [i, j, entries[0]];
  return null;
}

const sentence = (data, [, index, first, second]) => data.mistakeWords[index].replace("%1", first).replace("%2", second);

await check("the page carries the mistakes and names one typed with real keys", async () => {
  // Dunmere over invert: the stars 1/(1 - a) are easy to leave out.
  const { page, data, errors } = await open(lesson("invert.html", "dunmere", "invert", "System.invert.matrix"));
  assert.equal(data.mistakeWords.length, 11);
  assert.equal(data.steps[0].mistakes, undefined);
  await page.click("#practice");
  await page.click("#next");
  const step = data.steps[1];
  const found = telling(step);
  assert.ok(found, "step 1 has a cell with a telling mistake");
  const [i, j, entry] = found;
  assert.notEqual(entry[0], step.cells[i][j]);
  await typeInto(page, i, j, entry[0]);
  await checkCell(page);
  const words = sentence(data, entry);
  assert.match(words, /^This is what you get when /);
  assert.equal(await mistakeOf(page, i, j), words);
  assert.equal(await text(page, "#result"), `Row ${i + 1}, column ${j + 1}: ${entry[0]} is wrong. ${words}`);
  // The right value named by no mistake; a wrong value that no slip gives,
  // neither.
  const others = step.mistakes[i][j].map((e) => e[0]);
  let unexplained = "12345";
  while (others.includes(unexplained)) unexplained += "7";
  await typeInto(page, i, j, unexplained);
  await checkCell(page);
  assert.equal(await mistakeOf(page, i, j), null);
  await typeInto(page, i, j, step.cells[i][j]);
  await checkCell(page);
  assert.equal(await mistakeOf(page, i, j), null);
  assert.equal(await text(page, "#result"), `Row ${i + 1}, column ${j + 1}: ${step.cells[i][j]} is right`);
  assert.deepEqual(errors, []);
  await page.close();
});

await check("every telling mistake of a step is named with its own sentence", async () => {
  const { page, data, errors } = await open(lesson("roads.html", "kelvor", "frimmel", "Roads.frimmel.matrix"));
  await page.click("#practice");
  // Step 2, pivot 1: the first step where a star and the pivot enter.
  await page.click("#next");
  await page.click("#next");
  const step = data.steps[2];
  let named = 0;
  for (const [i, row] of step.mistakes.entries())
    for (const [j, entries] of row.entries())
      for (const entry of entries) {
        await typeInto(page, i, j, entry[0]);
        await checkCell(page);
        assert.equal(await mistakeOf(page, i, j), sentence(data, entry), `(${i + 1},${j + 1}) typed ${entry[0]}`);
        named++;
      }
  assert.ok(named > 0);
  assert.deepEqual(errors, []);
  await page.close();
});

await check("hints come one at a time and the last one shows the answer for no credit", async () => {
  const { page, data, errors } = await open(lesson("hints.html", "kelvor", "frimmel", "Roads.frimmel.matrix"));
  await page.click("#practice");
  await page.click("#next");
  await page.click("#next");
  const step = data.steps[2]; // pivot 1
  const n = step.cells.length;
  // A cell the pivot changes: its update reads (i,1), (1,1) and (1,j).
  const [i, j] = step.changed.flatMap((row, r) => row.map((c, k) => (c ? [r, k] : null))).find((x) => x && x[0] > 0 && x[1] > 0);
  await typeInto(page, i, j, "12345");
  await checkCell(page);
  await page.click("#hint");
  assert.equal(await text(page, "#explain-hint"), `Hint for (${i + 1},${j + 1}) (1/3)`);
  const first = await text(page, "#explain-text");
  assert.equal(first, `(${i + 1},${j + 1}) \u2190 (${i + 1},${j + 1}) + (${i + 1},1)\u00b7(1,1)*\u00b7(1,${j + 1}) = ?`);
  const marked = await page.$$eval("#before-table td.source", (tds) =>
    tds.map((td) => [td.parentElement.rowIndex - 1, td.cellIndex - 1].join(",")).sort());
  assert.deepEqual(marked, [`${i},${j}`, `${i},0`, "0,0", `0,${j}`].sort());
  await page.click("#hint");
  assert.equal(await text(page, "#explain-hint"), `Hint for (${i + 1},${j + 1}) (2/3)`);
  const second = await text(page, "#explain-text");
  assert.ok(second.startsWith(first.slice(0, -4) + " = ") && second.endsWith(" = ?"), second);
  await page.click("#hint");
  assert.equal(await page.$eval(`${cell(i, j)} ~ .mark`, (e) => e.textContent), `\u2713 ${step.cells[i][j]} (shown by the hint)`);
  assert.equal(await text(page, "#score"), `Score: 0 of ${n * n} right at the first try; 0 after tries, 0 after a hint, 1 shown`);
  assert.deepEqual(errors, []);
  await page.close();
});

await browser.close();
if (failed > 0) {
  console.log(`${failed} check(s) failed`);
  process.exit(1);
}
