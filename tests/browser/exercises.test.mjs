// The fresh exercises of a lesson page, driven in headless Chromium with
// real key presses and clicks: "New exercise" gives the next instance,
// whose values quorlane-cli's exercise command confirms from the seed the
// page shows; after the last the page offers to start from the first with
// every answer cleared; a reload keeps the exercise and its answers.
// Arguments: the Chromium program, a directory for the page, quorlane-cli
// and the examples directory.  With QUORLANE_SCREENSHOT_DIR set, the page
// with its exercise control is saved there at desktop and phone size.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";

const [chromium, pages, cli, examples] = process.argv.slice(2);
const screenshots = process.env.QUORLANE_SCREENSHOT_DIR;
const ALGORITHM = "kelvor";
const SEMIRING = "frimmel";

// A page of the road map with two fresh exercises.
const file = path.join(pages, "exercises.html");
writeFileSync(
  file,
  execFileSync(cli, ["compute", "--format", "lesson", "--exercises", "2", ALGORITHM, SEMIRING, path.join(examples, "Roads.frimmel.matrix")]),
);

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

// The page opened offline in a browser context of its own, so that what it
// keeps in the browser's storage is found by a reload and by no other test.
async function open(viewport = { width: 1280, height: 800 }) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(viewport);
  const url = pathToFileURL(file).href;
  const errors = [];
  await page.setRequestInterception(true);
  page.on("request", (request) => (request.url() === url ? request.continue() : request.abort()));
  page.on("pageerror", (error) => errors.push(String(error)));
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  await page.goto(url, { waitUntil: "load" });
  return { page, context, errors };
}

const text = (page, selector) => page.$eval(selector, (e) => e.textContent);
const field = (i, j) => `#grid input[data-row="${i}"][data-column="${j}"]`;
const scoreLine = (first, cells) => `${first} of ${cells} right at the first try; 0 after tries, 0 after a hint, 0 shown`;

// The matrices quorlane-cli prints for the exercise of seed and size, each
// as rows of cell texts: the instance first, then every step.  A block of
// the text format is its caption, what the step did (when it says), and
// then one line per row, changed cells marked with "!".
function cliSteps(seed, size) {
  const out = execFileSync(cli, ["exercise", "--steps", "--seed", String(seed), "--size", String(size), ALGORITHM, SEMIRING], { encoding: "utf8" });
  return out
    .trim()
    .split("\n\n")
    .map((block) => block.split("\n").slice(-size).map((line) => line.trim().split(/\s+/).map((cell) => cell.replace(/!$/, ""))));
}

// "Exercise 2 of 3, seed 747070": the number and the seed.
async function shownExercise(page) {
  const match = /^Exercise (\d+) of (\d+)(?:, seed (\d+))?$/.exec(await text(page, "#exercise"));
  assert.ok(match, await text(page, "#exercise"));
  return { number: Number(match[1]), of: Number(match[2]), seed: match[3] };
}

// Types every cell of the step with real keys, Enter between the cells.
async function typeStep(page, rows) {
  await page.click(field(0, 0));
  for (const row of rows)
    for (const value of row) {
      await page.keyboard.type(value);
      await page.keyboard.press("Enter");
    }
}

await check("New exercise gives the instance the command line makes from the shown seed", async () => {
  const { page, context, errors } = await open();
  await page.click("#practice");
  assert.deepEqual(await shownExercise(page), { number: 1, of: 3, seed: undefined });
  await page.click("#new-exercise");
  const shown = await shownExercise(page);
  assert.equal(shown.number, 2);
  assert.ok(shown.seed !== undefined);
  assert.match(await text(page, "#position"), /^Step 1 of \d+: 1\. step/);
  // The focus is on the first answer of the new exercise.
  assert.equal(await page.evaluate(() => document.activeElement.dataset.row + "," + document.activeElement.dataset.column), "0,0");
  const size = await page.$$eval("#grid tr", (rows) => rows.length - 1);
  const steps = cliSteps(shown.seed, size);
  // The instance beside the blank step, and every step the page judges by.
  const before = await page.$$eval("#before-table tr", (rows) => rows.slice(1).map((row) => Array.from(row.querySelectorAll("td"), (td) => td.textContent)));
  assert.deepEqual(before, steps[0]);
  const held = await page.evaluate(() => JSON.parse(document.getElementById("lesson-data").textContent).exercises[0]);
  assert.equal(String(held.seed), shown.seed);
  assert.deepEqual(held.steps.map((step) => step.cells), steps);
  // The values the command line gives are judged right, every one at the
  // first try.
  await typeStep(page, steps[1]);
  await page.keyboard.down("Control");
  await page.keyboard.press("Enter");
  await page.keyboard.up("Control");
  assert.equal(await text(page, "#result"), "Step done: " + scoreLine(size * size, size * size));

  // A reload keeps the exercise, the solved step and an answer typed in the
  // next one.
  await page.click("#next");
  await page.click(field(0, 1));
  await page.keyboard.type("42");
  await page.reload({ waitUntil: "load" });
  assert.deepEqual(await shownExercise(page), shown);
  assert.match(await text(page, "#position"), /^Step 2 of/);
  assert.equal(await page.$eval(field(0, 1), (e) => e.value), "42");
  assert.equal(await text(page, "#score"), "Score: " + scoreLine(size * size, size * size));
  // Practice off ends the exercise: the page is the lesson's own again.
  await page.click("#practice");
  assert.match(await text(page, "#final"), /^Practice ended: /);
  const own = await page.evaluate(() => JSON.parse(document.getElementById("lesson-data").textContent).steps[0].cells.length);
  assert.equal(await page.$$eval("#grid tr", (rows) => rows.length - 1), own);
  assert.notEqual(own, size);
  assert.deepEqual(errors, []);
  await context.close();
});

await check("after the last exercise the page starts from the first with its answers cleared", async () => {
  const { page, context, errors } = await open();
  await page.click("#practice");
  await page.click("#new-exercise");
  const second = await shownExercise(page);
  await page.click(field(0, 0));
  await page.keyboard.type("7");
  await page.click("#new-exercise");
  const third = await shownExercise(page);
  assert.equal(third.number, 3);
  assert.notEqual(third.seed, second.seed);
  // Rising size.
  const size = await page.$$eval("#grid tr", (rows) => rows.length - 1);
  assert.ok(size >= cliSteps(second.seed, 2)[0].length);
  assert.equal(await page.$eval("#all-used", (e) => e.hidden), true);
  await page.click("#new-exercise");
  assert.equal(await page.$eval("#all-used", (e) => e.hidden), false);
  assert.equal(await text(page, "#all-used p"), "All 3 exercises are used. Start over from the first? Its answers are cleared.");
  assert.equal(await page.evaluate(() => document.activeElement.id), "from-first");
  await page.keyboard.press("Enter");
  assert.deepEqual(await shownExercise(page), { number: 1, of: 3, seed: undefined });
  assert.equal(await page.$eval("#all-used", (e) => e.hidden), true);
  await page.click("#new-exercise");
  assert.deepEqual(await shownExercise(page), second);
  assert.equal(await page.$eval(field(0, 0), (e) => e.value), "");
  assert.deepEqual(errors, []);
  if (screenshots) await page.screenshot({ path: path.join(screenshots, "lesson-exercise.png"), fullPage: true });
  await context.close();
});

if (screenshots) {
  await check("screenshot at phone size", async () => {
    const { page, context } = await open({ width: 390, height: 844, deviceScaleFactor: 2 });
    await page.click("#practice");
    await page.click("#new-exercise");
    await page.click(field(0, 0));
    await page.keyboard.type("7");
    await page.screenshot({ path: path.join(screenshots, "lesson-exercise-phone.png"), fullPage: true });
    await context.close();
  });
}

await browser.close();
if (failed > 0) {
  console.log(`${failed} failed`);
  process.exit(1);
}
