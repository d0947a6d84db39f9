// The lesson's SCORM package run as a course platform runs it: a host page
// with scorm-again's SCORM 1.2 interface as window.API opens the package's
// page in a frame, and a student practises with real key presses and
// clicks.  What the page reports is compared with what it shows.  Then the
// page alone (no platform) saves a results file, which quorlane-cli grade
// judges again.  Arguments: Chromium, quorlane-cli, the directory holding
// lesson.zip and its contents in package/, and scorm-again's scorm12.js.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import http from "node:http";
import path from "node:path";
import puppeteer from "puppeteer-core";

const [chromium, cli, out, scormAgain] = process.argv.slice(2);

// The platform: the host page, scorm-again and the package, from one
// local server.  The host records every call of the interface with its
// result and error code.  A hash on the host's address is suspend data the
// platform kept from an earlier session.
const host = `<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Course</title><link rel="icon" href="data:,"><script src="/scorm12.js"></script>
<script>
window.calls = [];
window.API = new Scorm12API({ autocommit: false, logLevel: 5 });
const kept = decodeURIComponent(location.hash.slice(1));
if (kept) window.API.loadFromJSON({ suspend_data: kept });
for (const name of ["LMSInitialize", "LMSGetValue", "LMSSetValue", "LMSCommit", "LMSFinish"]) {
  const real = window.API[name].bind(window.API);
  window.API[name] = (...args) => {
    const result = real(...args);
    window.calls.push({ name, args, result: String(result), error: String(window.API.LMSGetLastError()) });
    return result;
  };
}
</script></head>
<body><iframe id="sco" width="1260" height="760"></iframe>
<script>document.getElementById("sco").src = new URLSearchParams(location.search).get("sco") || "/package/index.html";</script></body></html>`;

const server = http.createServer((request, response) => {
  const url = new URL(request.url, "http://localhost");
  let body = null;
  let type = "text/html; charset=utf-8";
  if (url.pathname === "/host.html") body = host;
  else if (url.pathname === "/scorm12.js") {
    body = readFileSync(scormAgain);
    type = "text/javascript";
  } else if (/^\/(package|course)\/[a-z0-9]+\.html$/.test(url.pathname)) body = readFileSync(path.join(out, url.pathname));
  response.writeHead(body === null ? 404 : 200, { "Content-Type": type });
  response.end(body === null ? "" : body);
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const base = `http://127.0.0.1:${server.address().port}`;

const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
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

// The host with the package's page in its frame; errors of either are
// collected, and so is any request outside the local server.
async function openHost(kept = "", sco = "/package/index.html") {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  page.on("request", (request) => {
    if (!request.url().startsWith(base)) errors.push("request: " + request.url());
  });
  await page.goto(`${base}/host.html?sco=${encodeURIComponent(sco)}#${encodeURIComponent(kept)}`, { waitUntil: "load" });
  const frame = page.frames().find((f) => f.url().endsWith(sco));
  if (sco !== "/package/index.html") return { page, frame, errors };
  await frame.waitForSelector("#grid");
  const data = await frame.evaluate(() => JSON.parse(document.getElementById("lesson-data").textContent));
  return { page, frame, data, errors };
}

const text = (frame, selector) => frame.$eval(selector, (e) => e.textContent);
const cell = (i, j) => `#grid [data-row="${i}"][data-column="${j}"]`;
const calls = (page) => page.evaluate(() => window.calls);
// The last value the page set for element.
const lastSet = (all, element) => all.filter((c) => c.name === "LMSSetValue" && c.args[0] === element).map((c) => c.args[1]).pop();
const TIMESPAN = /^\d{4}:\d{2}:\d{2}\.\d{2}$/;

// Cell (i, j) cleared, typed into and checked alone (Shift+Enter).
async function answer(page, frame, i, j, typed) {
  await frame.click(cell(i, j));
  await page.keyboard.down("Control");
  await page.keyboard.press("KeyA");
  await page.keyboard.up("Control");
  await page.keyboard.press("Backspace");
  await page.keyboard.type(typed);
  await page.keyboard.down("Shift");
  await page.keyboard.press("Enter");
  await page.keyboard.up("Shift");
}

// The counts of the page's score line.
async function shownScore(frame) {
  const line = await text(frame, "#score");
  const [first, cells, tries, hint, shown] = line.match(/\d+/g).map(Number);
  return { line, first, cells, tries, hint, shown };
}

let kept = "";
let shownBefore = "";

await check("in a platform: status, score, time and one interaction per judged try, as the page shows them", async () => {
  const { page, frame, data, errors } = await openHost();
  const step = data.steps[1].cells;
  await frame.click("#next");
  await frame.click("#practice");
  assert.equal(await frame.$eval("#course-status", (e) => e.hidden), false);
  // (1,2) right at once; (1,3) wrong, then right; (1,4) a refused text of
  // 300 characters, longer than an interaction holds.
  const long = "x".repeat(300);
  await answer(page, frame, 0, 1, step[0][1]);
  await answer(page, frame, 0, 2, step[0][2] + "1");
  await answer(page, frame, 0, 2, step[0][2]);
  await answer(page, frame, 0, 3, long);
  const all = await calls(page);
  assert.deepEqual(
    all.filter((c) => c.name === "LMSSetValue" && c.result !== "true"),
    [],
    "every value the page sets is one the platform takes",
  );
  assert.equal(all[0].name, "LMSInitialize");
  const interaction = (n, field) => lastSet(all, `cmi.interactions.${n}.${field}`);
  const expected = [
    ["exercise0-step1-row1-column2-try1", step[0][1], "correct"],
    ["exercise0-step1-row1-column3-try1", step[0][2] + "1", "wrong"],
    ["exercise0-step1-row1-column3-try2", step[0][2], "correct"],
    ["exercise0-step1-row1-column4-try1", "x".repeat(254) + "\u2026", "wrong"],
  ];
  expected.forEach(([id, response, result], n) => {
    assert.equal(interaction(n, "id"), id);
    assert.equal(interaction(n, "type"), "fill-in");
    assert.equal(interaction(n, "student_response"), response);
    assert.equal(interaction(n, "result"), result);
    assert.match(interaction(n, "latency"), TIMESPAN);
  });
  assert.equal(interaction(4, "id"), undefined, "one interaction per judged try");
  // The score: cells right at the first try of every cell the lesson asks.
  const asked = data.steps.slice(1).reduce((sum, s) => sum + s.cells.length ** 2, 0);
  const { first } = await shownScore(frame);
  assert.equal(first, 1);
  const raw = String(Math.round((100 * first) / asked));
  assert.equal(await page.evaluate(() => window.API.LMSGetValue("cmi.core.score.raw")), raw);
  assert.equal(lastSet(all, "cmi.core.score.min"), "0");
  assert.equal(lastSet(all, "cmi.core.score.max"), "100");
  assert.equal(lastSet(all, "cmi.core.lesson_status"), "incomplete");
  assert.equal(await text(frame, "#course-status"), `Reported to the course: score ${raw} of 100, incomplete.`);
  assert.match(lastSet(all, "cmi.core.session_time"), TIMESPAN);
  assert.ok(all.some((c) => c.name === "LMSCommit" && c.result === "true"));
  kept = lastSet(all, "cmi.suspend_data");
  assert.ok(kept.length > 0 && kept.length <= 4096);
  shownBefore = (await shownScore(frame)).line;
  // Every step shown: done, and below the pass mark of 50.
  for (let k = 1; k < data.steps.length; k++) {
    if (k > 1) await frame.click("#next");
    await frame.click("#show");
  }
  const done = await calls(page);
  assert.deepEqual(done.filter((c) => c.name === "LMSSetValue" && c.result !== "true"), []);
  assert.equal(lastSet(done, "cmi.core.lesson_status"), "failed");
  assert.equal(lastSet(done, "cmi.core.exit"), "");
  assert.equal(await text(frame, "#course-status"), `Reported to the course: score ${raw} of 100, failed.`);
  // Leaving the page finishes the session.
  await page.evaluate(() => {
    document.getElementById("sco").src = "about:blank";
  });
  await page.waitForFunction(() => window.calls.some((c) => c.name === "LMSFinish"));
  const finished = await calls(page);
  assert.equal(finished.find((c) => c.name === "LMSFinish").result, "true");
  assert.deepEqual(errors, []);
  await page.browserContext().close();
});

await check("the platform's suspend data brings the work back in a new session", async () => {
  const { page, frame, errors } = await openHost(kept);
  assert.equal(await frame.$eval("#practice", (e) => e.checked), true);
  assert.equal((await shownScore(frame)).line, shownBefore);
  assert.match(await frame.$eval(`${cell(0, 1)} ~ .mark`, (e) => e.textContent), /^\u2713/);
  // Nothing was sent before the student did something but the resumed state.
  const all = await calls(page);
  assert.equal(lastSet(all, "cmi.core.lesson_status"), "incomplete");
  assert.deepEqual(errors, []);
  await page.browserContext().close();
});

await check("without a platform: a plain lesson page whose saved results grade to its score", async () => {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  const downloads = path.join(out, "downloads");
  const session = await page.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  await page.goto(`${base}/package/index.html`, { waitUntil: "load" });
  const data = await page.evaluate(() => JSON.parse(document.getElementById("lesson-data").textContent));
  const step = data.steps[1].cells;
  await page.click("#next");
  await page.click("#practice");
  assert.equal(await page.$eval("#course-status", (e) => e.hidden), true);
  // (1,2) right at once, (1,3) after a wrong try, (2,3) after a hint.
  await answer(page, page.mainFrame(), 0, 1, step[0][1]);
  await answer(page, page.mainFrame(), 0, 2, "1");
  await answer(page, page.mainFrame(), 0, 2, step[0][2]);
  await page.click(cell(1, 2));
  await page.click("#hint");
  await answer(page, page.mainFrame(), 1, 2, step[1][2]);
  const score = await shownScore(page.mainFrame());
  assert.deepEqual([score.first, score.tries, score.hint], [1, 1, 1]);
  // No name, no file.
  await page.click("#save-results");
  assert.match(await text(page.mainFrame(), "#results-said"), /^Type your name first/);
  const name = 'Zo\u00eb O\'Neil, "Z"';
  await page.click("#student-name");
  await page.keyboard.type(name);
  await page.click("#save-results");
  const said = await text(page.mainFrame(), "#results-said");
  const file = said.match(/saved as (.*)\.$/)[1];
  for (let waited = 0; !existsSync(path.join(downloads, file)); waited++) {
    assert.ok(waited < 600, `the download ${file} did not arrive: ${readdirSync(downloads)}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const saved = path.join(downloads, file);
  const results = JSON.parse(readFileSync(saved, "utf8"));
  assert.equal(results.name, name);
  assert.equal(results.identity, data.identity);
  const grade = (files) => execFileSync(cli, ["grade", path.join(out, "lesson.zip"), ...files], { encoding: "utf8" });
  const csvName = '"Zo\u00eb O\'Neil, ""Z"""';
  const line = (counts) => `name,exercises,first_try,tries,hints,shown_steps,seconds\n${csvName},1,${counts}`;
  const graded = grade([saved]);
  assert.ok(graded.startsWith(line(`${score.first},4,1,0,`)), graded);
  // A score written into the file changes nothing.
  results.score.first = 25;
  const edited = path.join(downloads, "edited.json");
  writeFileSync(edited, JSON.stringify(results));
  assert.equal(grade([edited]), graded);
  assert.deepEqual(errors, []);
  await page.close();
});

await check("work that does not fit the suspend data is kept in part, and the page says so", async () => {
  const { page, frame, errors } = await openHost();
  await frame.click("#next");
  await frame.click("#practice");
  // Two answers of 2,000 characters each, pasted, then checked with the key.
  for (const j of [0, 1]) {
    await frame.$eval(cell(0, j), (input) => {
      input.value = "9".repeat(2000);
      input.dispatchEvent(new Event("input"));
    });
    await frame.click(cell(0, j));
    await page.keyboard.down("Shift");
    await page.keyboard.press("Enter");
    await page.keyboard.up("Shift");
  }
  const all = await calls(page);
  const suspend = lastSet(all, "cmi.suspend_data");
  assert.ok(suspend.length > 0 && suspend.length <= 4096, String(suspend.length));
  assert.ok(!suspend.includes("9".repeat(2000)), "the wrong answers are left out");
  assert.match(await text(frame, "#course-status"), /The course platform keeps only part of your work: answers not yet right are left out\.$/);
  assert.deepEqual(all.filter((c) => c.name === "LMSSetValue" && c.result !== "true"), []);
  assert.deepEqual(errors, []);
  await page.browserContext().close();
});

// The lesson frame inside the course's index, once its page has started.
async function lessonFrame(page, k) {
  const file = `/course/lesson${k}.html`;
  await page.waitForFrame((f) => f.url().endsWith(file));
  const frame = page.frames().find((f) => f.url().endsWith(file));
  await frame.waitForSelector("#grid");
  return frame;
}

await check("a course of three lessons reports one score, passes on each lesson's interactions and keeps each lesson's work", async () => {
  const { page, frame: index, errors } = await openHost("", "/course/index.html");
  const course = await index.evaluate(() => JSON.parse(document.getElementById("course-data").textContent));
  assert.deepEqual(await index.$$eval("#lessons button", (b) => b.map((e) => e.textContent)), ["Reachability", "Shortest roads", "The inverse"]);
  let lesson = await lessonFrame(page, 1);
  const data = await lesson.evaluate(() => JSON.parse(document.getElementById("lesson-data").textContent));
  await lesson.click("#next");
  await lesson.click("#practice");
  await answer(page, lesson, 0, 1, data.steps[1].cells[0][1]);
  const all = await calls(page);
  assert.deepEqual(all.filter((c) => c.name === "LMSSetValue" && c.result !== "true"), []);
  assert.equal(lastSet(all, "cmi.interactions.0.id"), "lesson1-exercise0-step1-row1-column2-try1");
  assert.equal(lastSet(all, "cmi.interactions.0.result"), "correct");
  // One right cell of lesson 1, weighted by the cells each lesson asks.
  const lessonRaw = Math.round(100 / course.lessons[0].asked);
  const total = course.lessons.reduce((sum, l) => sum + l.asked, 0);
  const raw = String(Math.round((lessonRaw * course.lessons[0].asked) / total));
  assert.equal(await page.evaluate(() => window.API.LMSGetValue("cmi.core.score.raw")), raw);
  assert.equal(lastSet(all, "cmi.core.lesson_status"), "incomplete");
  assert.equal(await text(index, "#course-status"), `Reported to the course: score ${raw} of 100, incomplete.`);
  // The next lesson, then back: the first lesson's work is still there.
  await index.click("#lessons li:nth-child(2) button");
  lesson = await lessonFrame(page, 2);
  const kept = JSON.parse(lastSet(await calls(page), "cmi.suspend_data"));
  assert.equal(kept.c, 1);
  assert.ok(kept.l[0].length > 0);
  await index.click("#lessons li:nth-child(1) button");
  lesson = await lessonFrame(page, 1);
  assert.equal(await lesson.$eval("#practice", (e) => e.checked), true);
  assert.match(await lesson.$eval(`${cell(0, 1)} ~ .mark`, (e) => e.textContent), /^\u2713/);
  assert.deepEqual(errors, []);
  await page.browserContext().close();
});

await browser.close();
server.close();
if (failed > 0) {
  console.log(`${failed} check(s) failed`);
  process.exit(1);
}
