// The lesson page and the handout under an automated accessibility checker
// (axe-core, the rules of WCAG 2.1 levels A and AA), at desktop and phone
// size, with practice off and on; and what the checker cannot see: a
// changed cell's mark that needs no colour, the step told to a screen
// reader, and the focus kept where the student is.  Arguments: the
// Chromium program and the directory holding lesson.html and handout.html.
// With QUORLANE_SCREENSHOT_DIR set, greyscale screenshots of both pages are
// written there.
import assert from "node:assert/strict";
import path from "node:path";
import { createRequire } from "node:module";
import { pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";

const [chromium, pages] = process.argv.slice(2);
const screenshots = process.env.QUORLANE_SCREENSHOT_DIR;
const axeSource = createRequire(import.meta.url).resolve("axe-core/axe.min.js");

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

const DESKTOP = { width: 1280, height: 800 };
const PHONE = { width: 390, height: 844, isMobile: true, hasTouch: true };

// A page of its own browser context.  The page's policy allows no script
// but its own; the checker is let in by passing the policy by.
async function open(file, viewport) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setBypassCSP(true);
  await page.setViewport(viewport);
  await page.goto(pathToFileURL(path.join(pages, file)).href, { waitUntil: "load" });
  return page;
}

// The checker's findings on the page as it is now, one line each.
async function violations(page) {
  if (!(await page.evaluate(() => typeof window.axe !== "undefined"))) await page.addScriptTag({ path: axeSource });
  const found = await page.evaluate(async () => {
    const result = await window.axe.run(document, {
      runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"] },
    });
    return result.violations.map((v) => `${v.id}: ${v.help} at ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
  });
  return found;
}

// A screenshot in shades of grey with the changed cell at selector in view.
async function greyscale(page, name, selector) {
  if (!screenshots) return;
  await page.$eval(selector, (e) => e.scrollIntoView({ block: "center" }));
  await page.evaluate(() => (document.documentElement.style.filter = "grayscale(1)"));
  await page.screenshot({ path: path.join(screenshots, name), fullPage: false });
  await page.evaluate(() => (document.documentElement.style.filter = ""));
}

const focusedCell = (page) =>
  page.evaluate(() => {
    const at = document.activeElement;
    return at && at.dataset.row !== undefined ? [Number(at.dataset.row), Number(at.dataset.column)] : at.id || at.tagName;
  });

for (const [size, viewport] of [
  ["desktop", DESKTOP],
  ["phone", PHONE],
]) {
  await check(`the lesson page has no violations, practice off and on (${size})`, async () => {
    const page = await open("lesson.html", viewport);
    // The third step: its table has changed cells.
    await page.click("#next");
    await page.click("#next");
    assert.deepEqual(await violations(page), []);
    await page.click("#practice");
    assert.equal(await page.$eval("#practice-box", (e) => e.hidden), false);
    // The step to compute gives no changed cell away, by colour or by mark.
    assert.equal(await page.$$eval("#grid td.changed", (cells) => cells.length), 0);
    assert.deepEqual(await violations(page), []);
    // An answer judged wrong shows its mark.
    await page.focus("#grid input");
    await page.keyboard.type("12345");
    await page.click("#check-cell");
    assert.deepEqual(await violations(page), []);
    await page.browserContext().close();
  });
}

await check("the checker finds a fault put into the page", async () => {
  const page = await open("lesson.html", DESKTOP);
  await page.evaluate(() => document.getElementById("next").replaceChildren());
  assert.match((await violations(page)).join("\n"), /^button-name: /m);
  await page.browserContext().close();
});

await check("the handout has no violations", async () => {
  for (const viewport of [DESKTOP, PHONE]) {
    const page = await open("handout.html", viewport);
    assert.deepEqual(await violations(page), []);
    await page.browserContext().close();
  }
});

await check("a changed cell is marked in its corner and says so, on the page and the handout", async () => {
  for (const [file, selector] of [
    ["lesson.html", "#grid td.changed"],
    ["handout.html", "td.changed"],
  ]) {
    const page = await open(file, DESKTOP);
    // The second step of the lesson is the first to change a cell.
    if (file === "lesson.html") for (let k = 0; k < 2; k++) await page.click("#next");
    const mark = await page.$eval(selector, (td) => {
      const corner = getComputedStyle(td, "::after");
      return { colour: corner.borderRightColor, width: corner.borderRightWidth, said: td.querySelector("button")?.getAttribute("aria-label") ?? td.textContent };
    });
    // A dark corner on the light highlight: visible in grey and in print.
    assert.equal(mark.colour, "rgb(0, 0, 0)", file);
    assert.notEqual(mark.width, "0px", file);
    assert.match(mark.said, /\(changed\)$/, file);
    // An unchanged cell has no mark and says nothing of a change.
    const plain = await page.$eval(selector.replace(".changed", ":not(.changed)") + ":not(:empty)", (td) => ({
      width: getComputedStyle(td, "::after").borderRightWidth,
      text: td.textContent,
    }));
    assert.equal(plain.width, "0px", file);
    assert.doesNotMatch(plain.text, /changed/, file);
    // Printed, the mark stays (a border prints even without background colours).
    await page.emulateMediaType("print");
    const printed = await page.$eval("td.changed", (td) => getComputedStyle(td, "::after").borderRightColor);
    assert.equal(printed, "rgb(0, 0, 0)", file);
    await page.emulateMediaType("screen");
    await greyscale(page, file === "lesson.html" ? "greyscale-page.png" : "greyscale-handout.png", selector);
    await page.browserContext().close();
  }
});

await check("each step is told with what it did, and the focus stays where the student is", async () => {
  const page = await open("lesson.html", DESKTOP);
  const live = await page.evaluate(() => ["position", "does"].map((id) => document.getElementById(id).getAttribute("aria-live")));
  assert.deepEqual(live, ["polite", "polite"]);
  await page.focus("#grid button");
  await page.keyboard.press("ArrowRight");
  assert.deepEqual(await focusedCell(page), [0, 1]);
  await page.keyboard.press("PageDown");
  assert.match(await page.$eval("#does", (e) => e.textContent), /\S/);
  assert.deepEqual(await focusedCell(page), [0, 0]);
  await page.keyboard.press("ArrowDown");
  assert.deepEqual(await focusedCell(page), [1, 0]);
  // Check, pressed from the keyboard, keeps the focus on its button.
  await page.click("#practice");
  await page.focus("#check");
  await page.keyboard.press("Enter");
  const asked = await page.$eval("#ask", (e) => !e.hidden);
  if (asked) await page.keyboard.press("Enter");
  assert.notEqual(await focusedCell(page), "BODY");
  await page.browserContext().close();
});

await browser.close();
if (failed > 0) {
  console.log(`${failed} failed`);
  process.exit(1);
}
