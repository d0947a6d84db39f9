// Drives lesson pages in headless Chromium like a student: real key presses
// and clicks (Chromium's input events), no network.  Arguments: the Chromium
// program and the directory holding roads.html (a shortest-distance lesson
// made by quorlane-cli), named.html (the same map with node names, one of
// them markup), hostile.html (every text hostile), yesno.html and
// undeclared.html (a semiring from outside the tree, with and without a
// declaration of its values).  With
// QUORLANE_SCREENSHOT_DIR set, screenshots of the page at desktop and phone
// width are written there.
import assert from "node:assert/strict";
import path from "node:path";
import { readFileSync } from "node:fs";
import { fileURLToPath, pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";

const [chromium, pages] = process.argv.slice(2);
const screenshots = process.env.QUORLANE_SCREENSHOT_DIR;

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

// A page opened offline: every request that is not the file itself is
// refused and remembered, and so is every message the page logs as an
// error (a refused script or style shows up there).
// Each page has a browser context of its own, so that what one page keeps
// in the browser's storage is not found by the next.  options.before runs
// in the page before its script (to refuse its storage, say).
async function open(file, viewport = { width: 1280, height: 900 }, options = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  if (options.before) await page.evaluateOnNewDocument(options.before);
  await page.setViewport(viewport);
  const url = pathToFileURL(path.join(pages, file)).href;
  const outside = [];
  const errors = [];
  await page.setRequestInterception(true);
  page.on("request", (request) => {
    if (request.url() === url) return request.continue();
    outside.push(request.url());
    return request.abort();
  });
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  page.on("pageerror", (error) => errors.push(String(error)));
  page.on("dialog", (dialog) => {
    errors.push("dialog: " + dialog.message());
    return dialog.dismiss();
  });
  await page.goto(url, { waitUntil: "load" });
  const data = await page.evaluate(() => JSON.parse(document.getElementById("lesson-data").textContent));
  return { page, data, outside, errors };
}

const text = (page, selector) => page.$eval(selector, (e) => e.textContent);
const position = (page) => text(page, "#position");
const cell = (i, j) => `#grid [data-row="${i}"][data-column="${j}"]`;

// The score line of a step or of the whole exercise.
const scoreLine = (first, cells, tries = 0, hints = 0, shown = 0) =>
  `${first} of ${cells} right at the first try; ${tries} after tries, ${hints} after a hint, ${shown} shown`;

// What has the focus: the tag, the id, and the cell of the table it is.
const focused = (page) =>
  page.evaluate(() => {
    const at = document.activeElement;
    return { tag: at.tagName, id: at.id, cell: at.dataset.row === undefined ? null : [Number(at.dataset.row), Number(at.dataset.column)] };
  });

// The field of cell (i, j) cleared and typed into.
async function typeInto(page, i, j, answer) {
  await page.click(cell(i, j));
  await page.keyboard.down("Control");
  await page.keyboard.press("KeyA");
  await page.keyboard.up("Control");
  await page.keyboard.press("Backspace");
  await page.keyboard.type(answer);
}

const markOf = (page, i, j) => page.$eval(`${cell(i, j)} ~ .mark`, (e) => e.textContent).catch(() => null);


// The same value written another way: n/d doubled to 2n/2d; the special
// element as it is.
function otherForm(value) {
  const match = /^(-?)(\d+)(?:\/(\d+))?$/.exec(value);
  if (!match) return value;
  return `${match[1]}${2n * BigInt(match[2])}/${2n * BigInt(match[3] || "1")}`;
}

const roads = await open("roads.html");
const last = roads.data.steps.length - 1;

await check("paging with the arrow keys and the buttons", async () => {
  const { page } = roads;
  assert.equal(await page.$eval("#position", (e) => e.getAttribute("aria-live")), "polite");
  assert.match(await position(page), new RegExp(`^Step 0 of ${last}: Initial matrix`));
  assert.equal(await page.$eval("#previous", (e) => e.disabled), true);
  await page.keyboard.press("ArrowRight");
  assert.match(await position(page), new RegExp(`^Step 1 of ${last}: 1\\. step`));
  await page.click("#next");
  assert.match(await position(page), /^Step 2 of/);
  // The focus is on the button now; the keys still page.
  await page.keyboard.press("ArrowLeft");
  assert.match(await position(page), /^Step 1 of/);
  await page.click("#previous");
  assert.match(await position(page), /^Step 0 of/);
  await page.keyboard.press("ArrowLeft");
  assert.match(await position(page), /^Step 0 of/);
  for (let k = 0; k < last; k++) await page.click("#next");
  assert.match(await position(page), new RegExp(`^Step ${last} of ${last}: Final matrix`));
  assert.equal(await page.$eval("#next", (e) => e.disabled), true);
  await page.keyboard.press("ArrowRight");
  assert.match(await position(page), new RegExp(`^Step ${last} of`));
  // The table and the graph show the step, changed cells highlighted.
  const shown = await page.$$eval("#grid td", (tds) => tds.map((td) => [td.textContent, td.classList.contains("changed")]));
  const step = roads.data.steps[last];
  assert.deepEqual(shown, step.cells.flatMap((row, i) => row.map((value, j) => [value, step.changed[i][j] === 1])));
  assert.equal(await page.$$eval("#graph-box .edge", (edges) => edges.length), step.drawing.edges.length);
});

// The road map's final matrix joins every two towns both ways with equal
// values and holds the one (0) on every diagonal cell: the page's graph
// shows it as the handout does.
await check("the graph of a road map: no loop of the one, each two-way road once, nodes and labels apart", async () => {
  const { page, data } = roads;
  while (!(await page.$eval("#next", (e) => e.disabled))) await page.click("#next");
  const step = data.steps[last];
  const size = step.cells.length;
  const drawing = step.drawing;
  assert.equal(drawing.edges.filter((e) => e.from === e.to).length, 0, "no loop of the one");
  const pairs = new Set(drawing.edges.map((e) => `${Math.min(e.from, e.to)}-${Math.max(e.from, e.to)}`));
  assert.equal(pairs.size, (size * (size - 1)) / 2, "one line per two towns");
  assert.equal(drawing.edges.length, pairs.size);
  assert.ok(drawing.edges.every((e) => e.twoWay && step.cells[e.from][e.to] === step.cells[e.to][e.from]));
  // As painted: a label per line, an arrow head at each end, nodes apart
  // and no label box on a node.
  const shape = await page.$eval("#graph-box svg", (svg) => ({
    labels: Array.from(svg.querySelectorAll(".edge-label"), (e) => e.textContent),
    arrows: svg.querySelectorAll(".arrow").length,
    nodes: Array.from(svg.querySelectorAll("circle.node"), (c) => ["cx", "cy", "r"].map((a) => Number(c.getAttribute(a)))),
    boxes: Array.from(svg.querySelectorAll(".label-box"), (b) => ["x", "y", "width", "height"].map((a) => Number(b.getAttribute(a)))),
  }));
  assert.deepEqual(shape.labels, drawing.edges.map((e) => step.cells[e.from][e.to]));
  assert.equal(shape.arrows, 2 * drawing.edges.length);
  assert.equal(shape.nodes.length, size);
  for (const [k, [x, y, r]] of shape.nodes.entries()) {
    for (const [ox, oy] of shape.nodes.slice(k + 1)) assert.ok(Math.hypot(x - ox, y - oy) > 2 * r + 8, "nodes apart");
    for (const [bx, by, bw, bh] of shape.boxes) {
      const nx = Math.min(Math.max(x, bx), bx + bw), ny = Math.min(Math.max(y, by), by + bh);
      assert.ok(Math.hypot(x - nx, y - ny) >= r, `label box ${[bx, by]} off node ${k + 1}`);
    }
  }
});

await check("the page says what the semiring's texts and operations mean", async () => {
  const { page, data } = roads;
  const meaning = await text(page, "#semiring-meaning");
  assert.equal(meaning, data.meaning);
  assert.ok(meaning.includes("min(a, b)") && meaning.includes("-oo: no road"), meaning);
});

await check("a clicked cell shows its explanation and path", async () => {
  const { page, data } = roads;
  for (let k = 0; k < last && !(await position(page)).startsWith("Step 1 "); k++) await page.keyboard.press("PageUp");
  const step = data.steps[1];
  const i = step.changed.findIndex((row) => row.includes(1));
  assert.ok(i >= 0, "step 1 changes a cell");
  const j = step.changed[i].indexOf(1);
  await page.click(cell(i, j));
  const explanation = await text(page, "#explain-text");
  assert.equal(explanation, step.explained[i][j]);
  assert.ok(explanation.includes("\u2190") && explanation.endsWith(" = " + step.cells[i][j]), explanation);
  assert.equal(await text(page, "#path-text"), step.paths[i][j].text);
  assert.ok(step.paths[i][j].nodes.length > 1, "a changed shortest distance has a path");
  assert.ok((await page.$$("#graph-box .edge.path")).length > 0, "the path is drawn on the graph");
  // By keyboard: the table is one tab stop, the arrow keys move in it
  // (not the step), Enter explains the focused cell.
  const below = i + 1 < step.cells.length ? i + 1 : i - 1;
  await page.keyboard.press(below > i ? "ArrowDown" : "ArrowUp");
  await page.keyboard.press("ArrowLeft");
  assert.match(await position(page), /^Step 1 of/);
  const next = [below, Math.max(0, j - 1)];
  assert.deepEqual((await focused(page)).cell, next);
  assert.deepEqual(await page.$$eval("#grid button", (b) => b.filter((e) => e.tabIndex === 0).map((e) => [Number(e.dataset.row), Number(e.dataset.column)])), [next]);
  await page.keyboard.press("Enter");
  assert.equal(await text(page, "#explain-text"), step.explained[next[0]][next[1]]);
});

await check("practice: equal values in other forms are right, wrong and refused answers are marked with what was typed", async () => {
  const { page, data } = roads;
  const step = data.steps[1];
  const size = step.cells.length;
  await page.click("#practice");
  assert.equal(await page.$$eval("#grid input", (inputs) => inputs.length), size * size);
  assert.match(await text(page, "#rule"), /2\/4 equals 1\/2.*-oo/);
  // One cell wrong by one, one refused (no negative distances), one with
  // blanks at its end; every other cell in another form.
  const numbers = [];
  step.cells.forEach((row, i) => row.forEach((value, j) => /^\d+$/.test(value) && numbers.push([i, j])));
  const [wrong, refused, blank] = numbers;
  const wrongText = String(BigInt(step.cells[wrong[0]][wrong[1]]) + 1n);
  for (let i = 0; i < size; i++)
    for (let j = 0; j < size; j++) {
      const value = step.cells[i][j];
      let answer = otherForm(value);
      if (i === wrong[0] && j === wrong[1]) answer = wrongText;
      if (i === refused[0] && j === refused[1]) answer = "-" + value;
      if (i === blank[0] && j === blank[1]) answer = value + "  ";
      await page.click(cell(i, j));
      await page.keyboard.type(answer);
    }
  await page.click("#check");
  assert.equal(await text(page, "#result"), scoreLine(size * size - 2, size * size));
  const marks = await page.$$eval("#grid td", (tds) => tds.map((td) => [td.className, td.querySelector(".mark")?.textContent, td.title]));
  const at = ([i, j]) => marks[i * size + j];
  assert.deepEqual(at(wrong), ["wrong", `\u2717 ${wrongText} is wrong`, `${wrongText} is wrong`]);
  assert.equal(at(refused)[0], "wrong");
  assert.equal(at(refused)[1], `\u2717 not read: -${step.cells[refused[0]][refused[1]]} (no negative values)`);
  assert.deepEqual(at(blank).slice(0, 2), ["right", `\u2713 ${step.cells[blank[0]][blank[1]]}   is right`]);
  assert.equal(marks.filter((m) => m[0] === "right").length, size * size - 2);
  assert.equal(await text(page, "#score"), "Score: " + scoreLine(size * size - 2, size * size));
  // The focus stays on Check; the wrong cells give nothing away yet.
  assert.equal((await focused(page)).id, "check");
  assert.equal((await page.$$("#wrong-cells button")).length, 0);
  assert.equal((await page.$$("#graph-box .edge-label")).length, 0);
  // Show reveals the step, says that it scores nothing, and offers the
  // explanation of the two cells that were not right.
  await page.click("#show");
  assert.equal(await page.$$eval("#grid input", (inputs) => inputs.length), 0);
  assert.equal(await text(page, cell(0, 1)), step.cells[0][1]);
  assert.equal((await page.$$("#graph-box .edge")).length, step.drawing.edges.length);
  assert.equal(await text(page, "#result"), "Step shown: its cells not yet right score no credit.");
  assert.equal(await text(page, "#score"), "Score: " + scoreLine(size * size - 2, size * size, 0, 0, 2));
  assert.notEqual((await focused(page)).tag, "BODY");
  const offers = await page.$$("#wrong-cells button");
  assert.equal(offers.length, 2);
  await offers[0].click();
  assert.equal(await text(page, "#explain-text"), step.explained[wrong[0]][wrong[1]]);
  // The next step: one cell typed, Enter moves on, Ctrl+Enter asks about
  // the empty cells in the page; the score counts both steps.
  await page.keyboard.press("PageDown");
  assert.match(await position(page), /^Step 2 of/);
  await page.click(cell(0, 0));
  await page.keyboard.type(otherForm(data.steps[2].cells[0][0]));
  await page.keyboard.press("Enter");
  assert.deepEqual((await focused(page)).cell, [0, 1]);
  await page.keyboard.down("Control");
  await page.keyboard.press("Enter");
  await page.keyboard.up("Control");
  assert.equal(await text(page, "#ask-text"), `${size * size - 1} cells are empty: check anyway?`);
  assert.equal((await focused(page)).id, "ask-yes");
  await page.keyboard.press("Enter");
  assert.equal(await page.$eval("#ask", (e) => e.hidden), true);
  assert.equal(await text(page, "#result"), scoreLine(1, size * size));
  assert.deepEqual((await focused(page)).cell, [0, 1]);
  assert.equal(await markOf(page, 1, 1), "\u2717 no answer");
  assert.equal(await text(page, "#score"), "Score: " + scoreLine(size * size - 1, 2 * size * size, 0, 0, 2));
  // Practice off ends the exercise with its score and shows the step.
  await page.click("#practice");
  assert.equal(await text(page, cell(0, 0)), data.steps[2].cells[0][0]);
  assert.equal(await text(page, "#final"), "Practice ended: " + scoreLine(size * size - 1, 2 * size * size, 0, 0, 2));
});

// Answers typed into one cell of the first step of a lesson, each checked
// on its own: [row, column, typed text, verdict], the verdict "right",
// "wrong" or "refused" (not read whole by the semiring's grammar).  The
// shared judging cases below cover the rules; these go through the keys.
const answerCases = {
  // Cell (1,1) is 1 and (1,2) is 9/10.
  "Reliability.probability.html": [
    [0, 1, "18/20", "right"], [0, 1, "+9/10", "right"], [0, 1, "9/10  ", "right"],
    [0, 0, "2/2", "right"], [0, 1, "1/2", "wrong"], [0, 1, "9/10x", "refused"],
    [0, 1, "9/10 x", "refused"], [0, 1, " 9/10", "right"], [0, 1, "0.9", "right"],
    [0, 1, "-9/10", "refused"], [0, 1, "3/2", "refused"], [0, 1, "9/0", "refused"],
    [0, 1, "9/", "refused"],
  ],
  // Cell (1,1) is oo and (1,3) is 5.
  "Pipes.capacity.html": [
    [0, 0, "oo", "right"], [0, 0, "oo ", "right"], [0, 0, "OO", "refused"], [0, 0, "5", "wrong"],
    [0, 2, "10/2", "right"], [0, 2, "-5", "refused"], [0, 2, "oo", "wrong"],
  ],
  // Cell (1,1) is 2 and (1,2) is 1/2.
  "System.invert.html": [
    [0, 1, "2/4", "right"], [0, 1, "-1/-2", "refused"], [0, 1, "u", "wrong"], [0, 1, "u ", "wrong"],
    [0, 0, "4/2", "right"], [0, 0, "-2", "wrong"],
  ],
  // Cell (1,1) is 1.
  "Reachability.boolean.html": [
    [0, 0, "1", "right"], [0, 0, "1  ", "right"], [0, 0, "0", "wrong"], [0, 0, "10", "refused"],
    [0, 0, "+1", "refused"], [0, 0, "true", "refused"],
  ],
  // Cell (1,1) is E and (3,2) is aa.
  "Automaton.lexorin.html": [
    [0, 0, "E", "right"], [2, 1, "a a", "refused"], [2, 1, " aa ", "right"], [2, 1, "a", "wrong"],
    [2, 1, "(aa)", "right"],
  ],
};

await check("answers are read by each semiring's grammar and compared exactly", async () => {
  for (const [file, cases] of Object.entries(answerCases)) {
    const { page, data } = await open(file);
    await page.keyboard.press("ArrowRight");
    await page.click("#practice");
    // Each answer is checked alone (Shift+Enter), on a cleared exercise,
    // since a cell judged right is kept.
    for (const [i, j, typed, expected] of cases) {
      await page.click("#start-over");
      await typeInto(page, i, j, typed);
      await page.keyboard.down("Shift");
      await page.keyboard.press("Enter");
      await page.keyboard.up("Shift");
      const mark = await page.$eval(`#grid tr:nth-child(${i + 2}) td:nth-of-type(${j + 1}) .mark`, (e) => e.textContent);
      const verdict = mark.startsWith("\u2713") ? "right" : mark.includes("not read") ? "refused" : "wrong";
      assert.equal(verdict, expected, `${file}: '${typed}' for (${i + 1},${j + 1}) = '${data.steps[1].cells[i][j]}' (${mark})`);
    }
    await page.close();
  }
});

await check("values shown as decimals are judged by value: the decimal and the fraction are both right", async () => {
  const { page, data } = await open("decimals.html");
  assert.deepEqual(data.steps[0].cells[0], ["1", "0.9", "0.5", "0"]);
  const judged = await page.evaluate(() =>
    [["0.9", "0.9"], ["9/10", "0.9"], ["0,9", "0.9"], ["18/20", "0.9"], ["4/5", "0.9"]].map(([typed, cell]) => window.lessonJudge(typed, cell).verdict),
  );
  assert.deepEqual(judged, ["right", "right", "right", "right", "wrong"]);
  await page.close();
});

// The shared judging cases (tests/judging/cases.tsv), which the window's
// judge passes too, each judged by the page of a lesson over its semiring.
const judgingPages = {
  boolean: "Reachability.boolean.html",
  frimmel: "roads.html",
  capacity: "Pipes.capacity.html",
  probability: "Reliability.probability.html",
  invert: "System.invert.html",
  lexorin: "Automaton.lexorin.html",
};

function judgingCases() {
  const file = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "judging", "cases.tsv");
  return readFileSync(file, "utf8")
    .split("\n")
    .filter((line) => line !== "" && !line.startsWith("#"))
    .map((line) => {
      const [semiring, cell, typed, verdict, reason = ""] = line.split("\t");
      return { semiring, cell, typed, verdict, reason };
    });
}

await check("the shared judging cases pass in the page's judge", async () => {
  const cases = judgingCases();
  assert.ok(cases.length > 0);
  for (const [semiring, file] of Object.entries(judgingPages)) {
    const rows = cases.filter((c) => c.semiring === semiring);
    assert.ok(rows.length > 0, semiring);
    const { page } = await open(file);
    const judged = await page.evaluate((rows) => rows.map((r) => window.lessonJudge(r.typed, r.cell)), rows);
    rows.forEach((row, k) => {
      const where = `${semiring}: '${row.typed}' for '${row.cell}'`;
      assert.equal(judged[k].verdict, row.verdict, where);
      assert.equal(judged[k].reason, row.reason, where);
    });
    await page.close();
  }
  assert.deepEqual(Object.keys(judgingPages).sort(), [...new Set(cases.map((c) => c.semiring))].sort());
});

await check("a semiring from outside the tree is judged by its declaration, one without gets not declared", async () => {
  const declared = await open("yesno.html");
  assert.match(await text(declared.page, "#rule"), /^Answers are n or y\. .*y: yes: a way/);
  const judged = await declared.page.evaluate(() => [window.lessonJudge(" y ", "y"), window.lessonJudge("yes", "y"), window.lessonJudge("n", "y")]);
  assert.deepEqual(judged, [{ verdict: "right", reason: "" }, { verdict: "refused", reason: "only n or y" }, { verdict: "wrong", reason: "" }]);
  await declared.page.close();
  const { page } = await open("undeclared.html");
  assert.match(await text(page, "#rule"), /does not declare how its values are written/);
  await page.keyboard.press("ArrowRight");
  await page.click("#practice");
  await page.click(cell(0, 0));
  await page.keyboard.type("y");
  await page.click("#check");
  await page.click("#ask-yes");
  assert.equal(await page.$eval(`#grid tr:nth-child(2) td:nth-of-type(1) .mark`, (e) => e.textContent), "\u2717 not declared");
  await page.close();
});

// The cell texts of the on-screen table, marks left out.
const gridTexts = (page) =>
  page.$$eval("#grid td", (tds) => tds.map((td) => Array.from(td.childNodes).filter((n) => !n.classList?.contains("mark")).map((n) => n.textContent).join("")));

// A cell of step whose explanation ends with its value.
function changedCell(step, skip = []) {
  for (let i = 0; i < step.cells.length; i++)
    for (let j = 0; j < step.cells.length; j++)
      if (!skip.some(([a, b]) => a === i && b === j) && step.explained[i][j].endsWith(" = " + step.cells[i][j])) return [i, j];
  throw new Error("no changed cell");
}

async function withKey(page, modifier, key) {
  await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  await page.keyboard.up(modifier);
}

await check("nothing gives an unchecked step away; a corrected cell is a try, a hint is counted", async () => {
  const { page, data, errors } = await open("roads.html", { width: 1280, height: 800 });
  const step = data.steps[1];
  const n = step.cells.length ** 2;
  await page.keyboard.press("PageDown");
  await page.click("#practice");
  const nothingShown = async (where) => {
    assert.deepEqual(new Set(await gridTexts(page)), new Set([""]), where);
    assert.equal((await page.$$("#graph-box .edge")).length, 0, where);
    assert.equal(await text(page, "#explain-text"), "", where);
    assert.equal(await text(page, "#path-text"), "", where);
    assert.equal((await page.$$("#wrong-cells button")).length, 0, where);
  };
  // Check with nothing typed: asked in the page, then nothing revealed.
  await page.click("#check");
  assert.equal(await text(page, "#ask-text"), `${n} cells are empty: check anyway?`);
  await page.click("#ask-yes");
  await nothingShown("check with nothing typed");
  assert.notEqual((await focused(page)).tag, "BODY");
  // Paging forward and back, and clicking a field.
  await page.keyboard.press("PageDown");
  await page.keyboard.press("PageUp");
  await page.click(cell(0, 0));
  await nothingShown("paging");
  // Practice off and on: a new exercise, blank again.
  await page.click("#practice");
  await page.click("#practice");
  await nothingShown("practice off and on");
  assert.equal(await page.$$eval("#grid .mark", (m) => m.length), 0);
  // A wrong cell: no explanation, no path, no edge label until it is right;
  // checking it again unchanged is no new try, a correction is.
  const [ai, aj] = changedCell(step);
  const value = step.cells[ai][aj];
  await typeInto(page, ai, aj, value + "1");
  await withKey(page, "Shift", "Enter");
  assert.equal(await markOf(page, ai, aj), `\u2717 ${value}1 is wrong`);
  assert.deepEqual((await focused(page)).cell, [ai, aj]);
  await withKey(page, "Shift", "Enter");
  await page.click(cell(ai, aj));
  assert.equal(await text(page, "#explain-hint"), "This step is hidden until it is checked or shown.");
  assert.equal(await text(page, "#explain-text"), "");
  assert.equal((await page.$$("#graph-box .edge-label")).length, 0);
  await typeInto(page, ai, aj, value);
  await withKey(page, "Shift", "Enter");
  assert.equal(await markOf(page, ai, aj), `\u2713 ${value} is right`);
  assert.equal(await text(page, "#result"), `Row ${ai + 1}, column ${aj + 1}: ${value} is right`);
  await page.click(cell(ai, aj));
  assert.equal(await text(page, "#explain-text"), step.explained[ai][aj]);
  assert.equal(await text(page, "#path-text"), "", "the path waits for the whole step");
  assert.equal((await page.$$("#wrong-cells button")).length, 1);
  // A hint: what the step combines, without the result.
  const [bi, bj] = changedCell(step, [[ai, aj]]);
  await page.click(cell(bi, bj));
  await page.click("#hint");
  assert.match(await text(page, "#explain-hint"), new RegExp(`^Hint for \\(${bi + 1},${bj + 1}\\)`));
  // The hints come one at a time, the update and then its values; neither
  // says whether the cell changed.
  const whole = step.explained[bi][bj].split("\n").filter((line) => !line.startsWith("unchanged: ")).pop();
  const update = whole.slice(0, -(" = " + step.cells[bi][bj]).length);
  assert.equal(await text(page, "#explain-text"), update.split(" = ")[0] + " = ?");
  await page.click("#hint");
  assert.equal(await text(page, "#explain-text"), update + " = ?");
  await typeInto(page, bi, bj, step.cells[bi][bj]);
  await withKey(page, "Shift", "Enter");
  // One more cell right at the first try, then the rest shown.
  const [ci, cj] = changedCell(step, [[ai, aj], [bi, bj]]);
  await typeInto(page, ci, cj, otherForm(step.cells[ci][cj]));
  await withKey(page, "Shift", "Enter");
  await page.click("#show");
  assert.equal(await text(page, "#score"), "Score: " + scoreLine(1, n, 1, 1, n - 3));
  assert.equal((await page.$$("#graph-box .edge")).length, step.drawing.edges.length);
  assert.deepEqual(errors, []);
  await page.close();
});

await check("print in practice: the exercise sheet with blanks, the key only on request", async () => {
  const { page, data } = await open("roads.html");
  await page.keyboard.press("PageDown");
  await page.click("#practice");
  await page.emulateMediaType("print");
  const printed = () =>
    page.$$eval("#all-steps > section, #all-steps .key section", (sections) =>
      sections.map((s) => [s.closest(".key") !== null, Array.from(s.querySelectorAll("td")).map((td) => td.textContent).join("")]),
    );
  let sections = await printed();
  assert.equal(sections.length, last + 1);
  assert.ok(sections[0][1] !== "", "the initial matrix is printed whole");
  assert.ok(sections.slice(1).every(([key, cells]) => !key && cells === ""), "every later step is blank");
  assert.equal(await page.$$eval("#all-steps .edge-label", (l) => l.length), data.steps[0].drawing.edges.length);
  await page.emulateMediaType("screen");
  await page.click("#print-key");
  await page.emulateMediaType("print");
  sections = await printed();
  assert.equal(sections.length, 2 * (last + 1));
  assert.ok(sections.slice(last + 1).every(([key, cells]) => key && cells !== ""));
  assert.equal(await page.$eval("#all-steps .key", (e) => getComputedStyle(e).breakBefore), "page");
  await page.close();
});

for (const viewport of [{ width: 1280, height: 800 }, { width: 390, height: 844 }]) {
  await check(`the step beside the blank at ${viewport.width}x${viewport.height}`, async () => {
    const { page, data } = await open("roads.html", viewport);
    await page.click("#practice");
    for (let k = 0; k < 3; k++) await page.click("#next");
    // Step 2 is not done: beside step 3 it is blank too.
    assert.equal(await text(page, "#before-caption"), "The step before: " + data.steps[2].caption);
    assert.equal(await page.$$eval("#before-table td", (tds) => tds.map((td) => td.textContent).join("")), "");
    await page.click("#show");
    await page.click("#next");
    assert.equal(await text(page, "#before-caption"), "The step before: " + data.steps[3].caption);
    assert.equal(await text(page, "#does"), data.steps[4].does);
    assert.match(data.steps[4].does, /^pivot \d/);
    assert.deepEqual(await page.$$eval("#before-table td", (tds) => tds.map((td) => td.textContent)), data.steps[3].cells.flat());
    assert.equal(await page.$$eval("#before-graph .edge", (e) => e.length), data.steps[3].drawing.edges.length);
    const box = (selector) => page.$eval(selector, (e) => e.getBoundingClientRect().toJSON());
    const before = await box("#before-table table");
    const grid = await box("#grid");
    const graph = await box("#graph-box svg");
    if (viewport.width > 1000) {
      assert.ok(before.right <= grid.left && before.top < grid.bottom && grid.top < before.bottom, "side by side");
      assert.ok(graph.right <= viewport.width && graph.top < viewport.height, "the practised step's graph is on the screen");
    } else {
      assert.ok(before.bottom <= grid.top, "stacked");
      assert.ok(grid.right <= viewport.width, `the answer grid fits: ${grid.right}`);
      assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), viewport.width);
      assert.equal(await page.$eval("#scroll-hint", (e) => e.hidden), true);
    }
  });
}

await check("a 7x7 answer grid on a phone scrolls sideways with a hint", async () => {
  const { page } = await open("Big.boolean.html", { width: 390, height: 844 });
  await page.click("#practice");
  await page.click("#next");
  assert.equal(await page.$$eval("#grid input", (i) => i.length), 49);
  assert.ok(await page.$eval("#table-box", (e) => e.scrollWidth > e.clientWidth));
  assert.ok(await page.$eval("#scroll-hint", (e) => !e.hidden && e.offsetHeight > 0));
  assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), 390);
  await page.close();
});

await check("keys in the answer grid: Enter and Tab move on, Shift+Tab back; Left, Right, Home and End stay in a field", async () => {
  const { page, data } = await open("roads.html", { width: 390, height: 844 });
  const size = data.steps[1].cells.length;
  await page.click("#practice");
  await page.click("#next");
  await page.click(cell(0, size - 1));
  await page.keyboard.type("7");
  await page.keyboard.press("Enter");
  assert.deepEqual((await focused(page)).cell, [1, 0], "Enter goes on row by row");
  await page.keyboard.press("Tab");
  assert.deepEqual((await focused(page)).cell, [1, 1]);
  await withKey(page, "Shift", "Tab");
  await withKey(page, "Shift", "Tab");
  assert.deepEqual((await focused(page)).cell, [0, size - 1]);
  for (const key of ["ArrowLeft", "ArrowRight", "Home", "End"]) await page.keyboard.press(key);
  assert.match(await position(page), /^Step 1 of/);
  assert.equal(await page.$eval(cell(0, size - 1), (e) => e.value), "7");
  // Past the last field, Enter goes to Check; nothing was judged.
  await page.click(cell(size - 1, size - 1));
  await page.keyboard.press("Enter");
  assert.equal((await focused(page)).id, "check");
  assert.equal(await page.$$eval("#grid .mark", (m) => m.length), 0);
  // Asked about empty cells, Go back returns to the field.
  await page.click(cell(0, 0));
  await withKey(page, "Control", "Enter");
  assert.equal(await text(page, "#ask-text"), `${size * size - 1} cells are empty: check anyway?`);
  await page.click("#ask-no");
  assert.deepEqual((await focused(page)).cell, [0, 0]);
  assert.equal(await page.$$eval("#grid .mark", (m) => m.length), 0);
  // Outside a field, End and Home page.
  await page.click("#check-cell");
  await page.keyboard.press("End");
  assert.match(await position(page), new RegExp(`^Step ${last} of`));
  await page.keyboard.press("Home");
  assert.match(await position(page), /^Step 0 of/);
  await page.close();
});

await check("a reload continues the practice; Start over clears it", async () => {
  const { page, data } = await open("roads.html");
  assert.match(data.identity, /^[0-9a-f]{64}$/);
  const step = data.steps[1];
  const n = step.cells.length ** 2;
  await page.click("#practice");
  await page.click("#next");
  await typeInto(page, 0, 0, otherForm(step.cells[0][0]));
  await withKey(page, "Shift", "Enter");
  await typeInto(page, 0, 1, "12345");
  await withKey(page, "Shift", "Enter");
  await typeInto(page, 0, 1, step.cells[0][1]);
  await withKey(page, "Shift", "Enter");
  await typeInto(page, 0, 2, "not yet checked");
  const line = "Score: " + scoreLine(1, n, 1);
  assert.equal(await text(page, "#score"), line);
  assert.equal(await text(page, "#kept"), "Your answers and score are kept in this browser until you start over.");
  await page.reload({ waitUntil: "load" });
  assert.match(await position(page), /^Step 1 of/);
  assert.equal(await page.$eval("#practice", (e) => e.checked), true);
  assert.equal(await text(page, "#score"), line);
  assert.equal(await page.$eval(cell(0, 2), (e) => e.value), "not yet checked");
  assert.equal(await markOf(page, 0, 1), `\u2713 ${step.cells[0][1]} is right`);
  await page.click("#start-over");
  assert.equal((await focused(page)).id, "start-over");
  assert.equal(await text(page, "#score"), "Score: " + scoreLine(0, 0));
  await page.reload({ waitUntil: "load" });
  assert.equal(await page.$eval(cell(0, 2), (e) => e.value), "");
  assert.equal(await page.$$eval("#grid .mark", (m) => m.length), 0);
  await page.close();
});

// Storage unavailable, and storage that refuses to keep anything.
const refusals = {
  unavailable: () => Object.defineProperty(window, "localStorage", { get: () => { throw new DOMException("refused", "SecurityError"); } }),
  full: () => { Storage.prototype.setItem = () => { throw new DOMException("full", "QuotaExceededError"); }; },
};
for (const [name, before] of Object.entries(refusals)) {
  await check(`storage ${name}: the page works and says the score is not kept`, async () => {
    const { page, data, errors } = await open("roads.html", undefined, { before });
    await page.click("#practice");
    await page.click("#next");
    assert.equal(await text(page, "#kept"), "Your score is not kept: this browser does not let the page store it.");
    await typeInto(page, 0, 0, data.steps[1].cells[0][0]);
    await withKey(page, "Shift", "Enter");
    assert.equal(await text(page, "#score"), "Score: " + scoreLine(1, data.steps[1].cells.length ** 2));
    assert.deepEqual(errors, []);
    await page.close();
  });
}

await check("the page asks for nothing outside itself and logs no error", async () => {
  assert.deepEqual(roads.outside, []);
  assert.deepEqual(roads.errors, []);
});

await check("print shows every step", async () => {
  const { page } = roads;
  await page.emulateMediaType("print");
  assert.equal(await page.$eval("main", (e) => getComputedStyle(e).display), "none");
  assert.equal(await page.$$eval("#all-steps section", (s) => s.filter((e) => e.offsetHeight > 0).length), last + 1);
  await page.emulateMediaType("screen");
});

await check("hostile texts are shown as text and never run", async () => {
  const hostile = await open("hostile.html");
  const { page, data } = hostile;
  const texts = data.steps[0].cells.flat();
  assert.ok(texts.some((t) => t.includes("<script>")) && texts.some((t) => t.includes("</svg>")));
  const ran = () => page.evaluate(() => window.ran);
  assert.equal(await ran(), undefined);
  assert.equal(await text(page, "h1"), data.title);
  assert.equal(await page.$$eval("dd", (dds) => dds[2].textContent), "<svg onload=\"window.ran = 7\">");
  assert.equal(await page.$$eval("script", (s) => s.length), 2);
  assert.equal(await page.$$eval("img, b, i, u, x", (e) => e.length), 0);
  assert.deepEqual(await page.$$eval("#grid button", (b) => b.map((e) => e.title)), texts);
  // Long texts are shown cut, with their length; the tooltip holds them whole.
  const shownCut = (t) => (Array.from(t).length <= 16 ? t : Array.from(t).slice(0, 16).join("") + `\u2026 (${Array.from(t).length} characters)`);
  assert.deepEqual(await page.$$eval("#grid button", (b) => b.map((e) => e.textContent)), texts.map(shownCut));
  assert.deepEqual(await page.$$eval("#graph-box .edge-label", (l) => l.map((e) => e.textContent)), data.steps[0].drawing.edges.map((e) => e.label));
  await page.keyboard.press("ArrowRight");
  assert.match(await position(page), /<\/script>$/);
  await page.click(cell(0, 0));
  assert.ok((await text(page, "#explain-text")).includes(data.steps[1].cells[0][0]));
  await page.click("#practice");
  await page.click(cell(0, 0));
  await page.keyboard.type(data.steps[1].cells[0][0].replace(/ /g, "   "));
  await page.click("#check");
  await page.click("#ask-yes");
  // The stand-in semiring declares no values: the page does not guess.
  assert.equal(await text(page, "#result"), scoreLine(0, 9));
  assert.equal(await page.$eval(`#grid tr:nth-child(2) td:nth-of-type(1) .mark`, (e) => e.textContent), "\u2717 not declared");
  assert.match(await text(page, "#rule"), /does not declare how its values are written/);
  assert.equal(await ran(), undefined);
  assert.deepEqual(hostile.outside, []);
  assert.deepEqual(hostile.errors, []);
});

await check("node names are shown in the headers, the graph and the texts, a name of markup as text", async () => {
  const named = await open("named.html");
  const { page, data } = named;
  const img = "<img src=x onerror=alert(1)>";
  assert.deepEqual(data.names, ["Aston", "Brook", "Crewe & Co", "Dale", img]);
  // Names longer than twelve characters are shortened; the tooltip holds
  // number and name whole.
  const shown = ["Aston", "Brook", "Crewe & Co", "Dale", "<img src=x \u2026"];
  const headers = (selector) =>
    page.$$eval(selector, (ths) => ths.map((th) => [th.firstChild.textContent, th.querySelector(".node-name")?.textContent, th.title]));
  const expected = shown.map((name, k) => [String(k + 1), name, `${k + 1} ${data.names[k]}`]);
  assert.deepEqual(await headers("#grid tr:first-child th[scope=col]"), expected);
  assert.deepEqual(await headers("#grid th[scope=row]"), expected);
  // The graph shows each name as the program cut it to its box.
  const drawn = data.steps[0].drawing.nodes.map((n) => n.name);
  assert.deepEqual(drawn.slice(0, 4), shown.slice(0, 4));
  assert.ok(drawn[4].startsWith("<img src=x") && drawn[4].endsWith("\u2026"), drawn[4]);
  assert.deepEqual(await page.$$eval("#graph-box .node-name", (t) => t.map((e) => e.textContent)), drawn);
  assert.deepEqual(await page.$$eval("#graph-box .node-group title", (t) => t.map((e) => e.textContent)), expected.map((e) => e[2]));
  assert.equal(await page.$$eval("img", (e) => e.length), 0);
  // Step 4 takes Crewe & Co (node 3) as its pivot; its cell (1,4) is
  // explained with the named nodes and the path between them.
  for (let k = 0; k < 4; k++) await page.keyboard.press("ArrowRight");
  assert.equal(await text(page, "#does"), "pivot 3 (Crewe & Co)");
  await page.click(cell(0, 3));
  assert.equal(await text(page, "#explain-hint"), "Row 1 Aston, column 4 Dale");
  const explanation = await text(page, "#explain-text");
  assert.ok(explanation.startsWith("nodes: 1 = Aston, 3 = Crewe & Co, 4 = Dale\n(1,4) \u2190 "), explanation);
  assert.equal(await text(page, "#path-text"), "Aston \u2192 Crewe & Co \u2192 Dale: 9 + 11 = 20");
  assert.equal(await page.$eval(cell(0, 3), (e) => e.getAttribute("aria-label")), "Row 1 Aston, column 4 Dale: 20 (changed)");
  // The last step's path through the node named with markup shows it as text.
  await page.keyboard.press("End");
  await page.click(cell(0, 3));
  assert.equal(await text(page, "#path-text"), `Aston \u2192 Crewe & Co \u2192 ${img} \u2192 Dale: 9 + 2 + 6 = 17`);
  assert.equal(await page.$$eval("img", (e) => e.length), 0);
  assert.deepEqual(named.outside, []);
  assert.deepEqual(named.errors, []);
  if (screenshots) await page.screenshot({ path: path.join(screenshots, "lesson-names.png"), fullPage: true });
  await page.close();

  // The hostile lesson's names stay text too, in headers, graph and the
  // explanation's legend.
  const hostile = await open("hostile.html");
  const names = hostile.data.names;
  assert.equal(names.length, 3);
  assert.equal(names[2], null);
  assert.deepEqual(
    await hostile.page.$$eval("#grid th[scope=row]", (ths) => ths.map((th) => th.title)),
    [`1 ${names[0]}`, `2 ${names[1]}`, ""],
  );
  await hostile.page.keyboard.press("ArrowRight");
  await hostile.page.click(cell(0, 1));
  assert.ok((await text(hostile.page, "#explain-text")).startsWith(`nodes: 1 = ${names[0]}, 2 = ${names[1]}\n`));
  assert.equal(await hostile.page.$$eval("img, b", (e) => e.length), 0);
  assert.equal(await hostile.page.evaluate(() => window.ran), undefined);
  assert.deepEqual(hostile.errors, []);
  await hostile.page.close();
});

if (screenshots) {
  await check("screenshots", async () => {
    for (const [name, viewport] of [
      ["lesson-desktop.png", { width: 1200, height: 860 }],
      ["lesson-phone.png", { width: 390, height: 844, deviceScaleFactor: 2 }],
    ]) {
      const { page, data } = await open("roads.html", viewport);
      await page.keyboard.press("ArrowRight");
      await page.keyboard.press("ArrowRight");
      const step = data.steps[2];
      const i = step.changed.findIndex((row) => row.includes(1));
      await page.click(cell(i, step.changed[i].indexOf(1)));
      await page.screenshot({ path: path.join(screenshots, name), fullPage: true });
      await page.close();
    }
    // Practice beside the step before, at desktop and phone size: step 3
    // shown, three cells of step 4 checked, one of them wrong.
    for (const [name, viewport] of [
      ["lesson-practice.png", { width: 1280, height: 800 }],
      ["lesson-practice-phone.png", { width: 390, height: 844, deviceScaleFactor: 2 }],
    ]) {
      const { page, data } = await open("roads.html", viewport);
      await page.click("#practice");
      for (let k = 0; k < 3; k++) await page.click("#next");
      await page.click("#show");
      await page.click("#next");
      const step = data.steps[4];
      for (const [i, j, answer] of [[0, 1, otherForm(step.cells[0][1])], [0, 2, "17"], [0, 3, step.cells[0][3]]]) {
        await typeInto(page, i, j, answer);
        await withKey(page, "Shift", "Enter");
      }
      await page.mouse.move(0, 0);
      await page.screenshot({ path: path.join(screenshots, name), fullPage: true });
      await page.close();
    }
  });
}

await check("a value too long to hold whole is shown cut and not offered for practice", async () => {
  const { page, data, errors } = await open("long.html");
  const size = data.steps[1].cells.length;
  assert.equal(data.steps[1].lengths[0][1], 2500);
  assert.equal(Array.from(data.steps[1].cells[0][1]).length, 2000);
  assert.equal(await page.$eval(cell(0, 1), (e) => e.getAttribute("title")), "7".repeat(2000) + "\u2026 (2500 characters)");
  await page.keyboard.press("ArrowRight");
  await page.click("#practice");
  assert.equal(await page.$$eval("#grid input", (inputs) => inputs.length), size * size - 1);
  assert.equal(await page.$$eval("#grid td.long", (tds) => tds.map((td) => td.textContent).join("|")), "too long to practise here; use the window");
  // One wrong answer, the step checked anyway: the long cell is not counted.
  await page.click("#grid input");
  await page.keyboard.type("12345");
  await page.click("#check");
  await page.click("#ask-yes");
  assert.equal(await text(page, "#result"), scoreLine(0, size * size - 1, 0, 0, 0));
  assert.deepEqual(errors, []);
  await page.close();
});

await browser.close();
if (failed > 0) {
  console.log(`${failed} check(s) failed`);
  process.exit(1);
}
