// The lesson page's script.  It reads the computation from the JSON element
// "lesson-data", shows one step at a time (table, graph, explanation of a
// clicked cell), lets the student practise a step and checks the answers
// exactly, and builds the printed copy of every step.
//
// Every text from the data reaches the document through textContent or an
// attribute set with setAttribute, never as markup, so a cell text or a node
// name that looks like markup is shown as the characters it is.
"use strict";

(function () {
  const data = JSON.parse(document.getElementById("lesson-data").textContent);
  const SVG = "http://www.w3.org/2000/svg";
  // The steps of the exercise on screen: the lesson's own, or one of the
  // fresh exercises the page carries (see Exercises below).
  let steps = data.steps;
  let last = steps.length - 1;

  // --- Words --------------------------------------------------------------

  // The page's word for key with %1, %2, ... replaced by the arguments.
  function t(key, ...args) {
    const text = Object.prototype.hasOwnProperty.call(data.words, key) ? data.words[key] : key;
    return text.replace(/%(\d)/g, (all, n) => (n - 1 < args.length ? String(args[n - 1]) : all));
  }

  // The characters of text (code points), so that cutting never splits one.
  function characters(text) {
    return Array.from(text);
  }

  // text itself when it has at most limit characters, else its first limit
  // characters followed by "… (N characters)".
  function cut(text, limit) {
    const all = characters(text);
    if (all.length <= limit) return text;
    return all.slice(0, limit).join("") + "\u2026 (" + t("%1 characters", all.length) + ")";
  }

  // The full length of a cell's value that the page holds only in part, or
  // 0 when it holds the value whole.
  function heldInPart(step, i, j) {
    const lengths = steps[step].lengths;
    return lengths ? lengths[i][j] : 0;
  }

  // A cell's value cut to limit characters as cut() does, naming the full
  // length of a value the page holds only in part.
  function cellText(step, i, j, limit) {
    const text = steps[step].cells[i][j];
    const length = heldInPart(step, i, j);
    if (!length) return cut(text, limit);
    return characters(text).slice(0, limit).join("") + "\u2026 (" + t("%1 characters", length) + ")";
  }

  function element(tag, text, className) {
    const made = document.createElement(tag);
    if (text !== undefined && text !== null) made.textContent = text;
    if (className) made.className = className;
    return made;
  }

  function svgElement(tag, attributes) {
    const made = document.createElementNS(SVG, tag);
    for (const [name, value] of Object.entries(attributes || {})) made.setAttribute(name, value);
    return made;
  }

  // --- Node names -----------------------------------------------------------
  //
  // A matrix may name its nodes (data.names, null for a node without a
  // name); a page without names has none, and shows numbers only.

  let names = data.names || [];

  // The name of node (counted from 0), or "" when it has none.
  function nodeName(node) {
    return typeof names[node] === "string" ? names[node] : "";
  }

  // "1 Aston", or "1" for a node without a name.
  function nodeLabel(node) {
    const name = nodeName(node);
    return name === "" ? String(node + 1) : node + 1 + " " + name;
  }

  // The name of node, or its number when it has none.
  function nodeText(node) {
    return nodeName(node) || String(node + 1);
  }

  // "(1,4)", and where a node of it has a name "(1,4) Aston → Dale".
  function cellLabel(i, j) {
    const cell = `(${i + 1},${j + 1})`;
    return nodeName(i) === "" && nodeName(j) === "" ? cell : cell + " " + nodeText(i) + " \u2192 " + nodeText(j);
  }

  // text cut to limit characters with "…" and nothing more: for names in
  // headers and the graph, where the whole name is in the tooltip.
  function shortened(text, limit) {
    const all = characters(text);
    return all.length <= limit ? text : all.slice(0, limit - 1).join("") + "\u2026";
  }

  // --- Reading answers ----------------------------------------------------
  //
  // One judge for every semiring, following the declaration of its values
  // that the page carries (data.values): numbers, truth values or
  // expressions, read exactly as the semiring's plug-in reads a cell.  A
  // typed answer is pre-read as the program pre-reads it: blanks before and
  // after are no part of it, and where values are numbers a finite decimal
  // ("7.5", "7,5") is its exact fraction.  A semiring that declares nothing
  // gets "not declared", never a guess.

  const values = data.values || null;

  // ASCII white space, as the C library's isspace sees it.
  const BLANKS = "[ \\t\\n\\v\\f\\r]";
  const EDGE_BLANKS = new RegExp(`^${BLANKS}+|${BLANKS}+$`, "g");
  const BLANK = new RegExp(BLANKS);

  function gcd(a, b) {
    while (b !== 0n) [a, b] = [b, a % b];
    return a;
  }

  // The fraction in lowest terms that a plain decimal writes exactly
  // ("7.5" and "7,5" are "15/2", "3.0" is "3"), or null.  The longest
  // decimal read is 200 characters, as in the program.
  function decimalAsFraction(text) {
    const match = /^([+-]?)(\d+)[.,](\d+)$/.exec(text);
    if (!match || text.length > 200) return null;
    let numerator = BigInt(match[2] + match[3]);
    if (numerator === 0n) return "0";
    let denominator = 10n ** BigInt(match[3].length);
    const common = gcd(numerator, denominator);
    numerator /= common;
    denominator /= common;
    return (match[1] === "-" ? "-" : "") + numerator + (denominator === 1n ? "" : "/" + denominator);
  }

  function preRead(answer) {
    const text = answer.replace(EDGE_BLANKS, "");
    if (values && values.kind === "numbers") return decimalAsFraction(text) || text;
    return text;
  }

  function refused(why, ...details) {
    return { read: false, why, details };
  }

  // Numbers: [+|-]digits[/[digits]] (a "/" with no digits after it ends the
  // number), compared by value, or a special text exactly as written.
  function readNumber(text) {
    if (values.specials.includes(text)) return { read: true, key: text };
    const match = /^([+-]?)(\d+)(?:\/(\d*))?$/.exec(text);
    if (!match) return refused("not a number");
    const denominator = BigInt(match[3] || "1");
    if (denominator === 0n) return refused("not a number");
    let numerator = BigInt(match[2]);
    if (match[1] === "-") numerator = -numerator;
    if (numerator < 0n && !values.negative) return refused("no negative values");
    if (values.maximum !== "" && numerator > BigInt(values.maximum) * denominator) return refused("above %1", values.maximum);
    return { read: true, numerator, denominator };
  }

  // Expressions: sequences of operands joined by juxtaposition, sequences
  // joined by the infix operator, groups, and the postfix operator after an
  // operand; the identities are applied as the expression is built.  A
  // value is its written form with the fewest parentheses, which is what
  // equality compares.
  function readExpression(text) {
    const leaf = (c) => ({ shape: "leaf", text: c });
    const is = (e, operand) => operand === "x" || (e.shape === "leaf" && e.text === operand);
    function simplified(op, a, b) {
      for (const identity of values.identities) {
        if (identity.op !== op || !is(a, identity.left) || (b && !is(b, identity.right))) continue;
        if (identity.result !== "x") return leaf(identity.result);
        return identity.left === "x" ? a : b;
      }
      return null;
    }
    const repeat = (a) => simplified(values.postfix, a, null) || { shape: "repeat", text: (a.shape === "leaf" ? a.text : values.open + a.text + values.close) + values.postfix };
    const unite = (a, b) => simplified(values.infix, a, b) || { shape: "union", text: a.text + values.infix + b.text };
    const wrapped = (e) => (e.shape === "union" ? values.open + e.text + values.close : e.text);
    const join = (a, b) => simplified(".", a, b) || { shape: "sequence", text: wrapped(a) + wrapped(b) };
    const one = () => leaf(values.one || "E");
    const isOperand = (c) => (c >= values.letters[0] && c <= values.letters[1]) || (c !== "" && values.constants.includes(c));

    const frames = [{ kind: "whole", start: 0, value: one() }];
    let p = 0;
    function postfixAfter(e) {
      if (text[p] === values.postfix) {
        e = repeat(e);
        p++;
        while (values.postfixRepeats && text[p] === values.postfix) {
          e = repeat(e);
          p++;
        }
      }
      return e;
    }
    for (;;) {
      const c = p < text.length ? text[p] : "";
      if (c !== "" && isOperand(c)) {
        p++;
        const atom = postfixAfter(leaf(c));
        frames[frames.length - 1].value = join(frames[frames.length - 1].value, atom);
      } else if (c !== "" && (c === values.infix || c === values.open)) {
        if (c === values.infix && !values.emptyLeftIsOne && p === frames[frames.length - 1].start) return refused("an operand is missing");
        p++;
        frames.push({ kind: c === values.infix ? "right" : "group", start: p, value: one() });
      } else if (c === "" || c === values.close) {
        // The innermost sequence ends here; a right operand that ends ends
        // the sequence that holds its operator at the same place.
        for (;;) {
          const done = frames[frames.length - 1];
          if (p === done.start) return refused("an operand is missing");
          if (done.kind === "whole") {
            if (c !== "") return refused("%1 out of place", c);
            return { read: true, key: done.value.text };
          }
          frames.pop();
          const outer = frames[frames.length - 1];
          if (done.kind === "right") {
            outer.value = unite(outer.value, done.value);
            continue;
          }
          if (c === "" && !values.unclosedClosedAtEnd) return refused("an operand is missing");
          if (c === values.close) p++;
          outer.value = join(outer.value, postfixAfter(done.value));
          break;
        }
      } else if (BLANK.test(c)) {
        return refused("a blank inside");
      } else if (c === values.postfix) {
        return refused("%1 out of place", c);
      } else {
        return refused("%1 is no part of an expression", String.fromCodePoint(text.codePointAt(p)));
      }
    }
  }

  // The reading of a pre-read text by the declaration.
  function readValue(text) {
    if (text === "") return refused("an operand is missing");
    if (values.kind === "numbers") return readNumber(text);
    if (values.kind === "truth") return text === values.false || text === values.true ? { read: true, key: text } : refused("only %1 or %2", values.false, values.true);
    if (values.kind === "expressions") return readExpression(text);
    return refused("not declared");
  }

  function equal(a, b) {
    if (a.key !== undefined || b.key !== undefined) return a.key === b.key;
    return a.numerator * b.denominator === b.numerator * a.denominator;
  }

  // The judgement of an answer to a cell: its verdict ("right", "wrong",
  // "refused", "empty" or "undeclared") and, for a refusal, its reason in
  // the page's words.
  function judgeAnswer(answer, cellText) {
    const text = preRead(answer);
    if (text === "") return { verdict: "empty", reason: "" };
    if (!values) return { verdict: "undeclared", reason: t("not declared") };
    const typed = readValue(text);
    if (!typed.read) return { verdict: "refused", reason: t(typed.why, ...typed.details) };
    // A page may show its values as decimals where they are exact; such a
    // value is read as the fraction it writes, as a typed one is.
    const expected = readValue(preRead(cellText));
    // A cell the declaration cannot read (a text cut by the semiring, say)
    // is matched by its text.
    const right = expected.read ? equal(typed, expected) : text === cellText;
    return { verdict: right ? "right" : "wrong", reason: "" };
  }

  // The shared judging cases run against this judge in the browser test.
  Object.defineProperty(window, "lessonJudge", { value: judgeAnswer });

  // The rule line under the grid: how answers are read, and what the
  // special texts mean.
  function describeRule() {
    if (!values) return t("This semiring does not declare how its values are written, so answers are not judged on this page.");
    const parts = [];
    if (values.kind === "numbers") {
      parts.push(t("Answers are read as the semiring reads a cell: a whole number or a fraction such as 3/4, compared by value, so 2/4 equals 1/2."));
      if (values.maximum !== "") parts.push(t("Only values from 0 to %1.", values.maximum));
      else if (!values.negative) parts.push(t("No negative values."));
      for (const special of values.specials) parts.push(t("Also %1, written exactly so.", special));
      parts.push(t("Blanks before and after are ignored, and a decimal such as 7.5 or 7,5 is read as its exact fraction; any other text that is not read whole is refused."));
    } else if (values.kind === "truth") {
      parts.push(t("Answers are %1 or %2.", values.false, values.true));
      parts.push(t("Blanks before and after are ignored; any other text is refused."));
    } else {
      parts.push(t("Answers are expressions, read as the semiring reads a cell and compared as they are written once simplified, so (a) equals a."));
      parts.push(t("Blanks before and after are ignored; a blank inside is refused."));
    }
    for (const [text, words] of Object.entries(values.meanings)) if (words) parts.push(text + ": " + words + ".");
    return parts.join(" ");
  }

  // --- State ---------------------------------------------------------------

  // The work on one cell of a step in practice: the text typed last, the
  // text last judged, how often a new text was judged (a corrected cell
  // counts as another try), its verdict and reason, and whether a hint
  // was shown for it before it was right.
  function freshCell() {
    return { answer: "", judged: "", tries: 0, verdict: "", reason: "", hinted: false };
  }

  function freshWork() {
    // A cell whose value the page holds only in part is not asked: it is
    // marked long and left out of the score.
    return steps.map((step, k) => ({
      cells: step.cells.map((row, i) => row.map((text, j) => (heldInPart(k, i, j) ? Object.assign(freshCell(), { long: true }) : freshCell()))),
      shown: false,
    }));
  }

  const state = {
    step: 0,
    practice: false,
    selected: null, // [row, column] of the cell explained
    cursor: [0, 0], // the cell of the table that holds its tab stop
    hint: null, // [row, column] of the cell whose hint is shown
    hintStage: 0, // which of its hints: 1 the update, 2 its values
    sheet: false, // while the printed exercise sheet is made
    exercise: 0, // the exercise on screen: 0 the lesson's own matrix
    works: [freshWork()], // each exercise's work, null for one not yet begun
    allUsed: false, // while the page offers to start from the first exercise
  };
  // The work of the exercise on screen.
  Object.defineProperty(state, "work", {
    get: () => state.works[state.exercise],
    set: (work) => {
      state.works[state.exercise] = work;
    },
  });

  // Whether every cell of step has been judged right.
  function solved(step) {
    return state.work[step].cells.every((row) => row.every((cell) => cell.long || cell.verdict === "right"));
  }

  // A step's values stay hidden in practice until every cell of it is right
  // or it is shown; on the printed exercise sheet every step after the
  // first is blank.
  function hidden(step) {
    if (step === 0) return false;
    if (state.sheet) return true;
    return state.practice && !state.work[step].shown && !solved(step);
  }

  // Whether the value of a cell may be seen: its step is not hidden, or the
  // cell itself has been judged right.
  function cellOpen(step, i, j) {
    return !hidden(step) || state.work[step].cells[i][j].verdict === "right";
  }

  // --- Score ---------------------------------------------------------------
  //
  // The score of practice, the one rule every score line follows.  A cell
  // scores when it is judged right at its first try without a hint.  The
  // line also counts the cells right after more tries, the cells right after
  // a hint, and the cells shown (not right when their step was shown), out
  // of every cell of the steps begun (a cell of them judged, or the step
  // shown).  A cell whose answer its last hint showed counts as shown.  works is the list of the steps' work to count.

  function score(works) {
    const counts = { first: 0, tries: 0, hint: 0, shown: 0, cells: 0 };
    for (const work of works) {
      const cells = work.cells.flat().filter((cell) => !cell.long);
      if (!work.shown && !cells.some((cell) => cell.tries > 0 || cell.shown)) continue;
      counts.cells += cells.length;
      for (const cell of cells) {
        if (cell.shown) counts.shown++;
        else if (cell.verdict === "right") {
          if (cell.hinted) counts.hint++;
          else if (cell.tries === 1) counts.first++;
          else counts.tries++;
        } else if (work.shown) counts.shown++;
      }
    }
    return counts;
  }

  // "21 of 25 right at the first try; 2 after tries, 1 after a hint, 1 shown"
  function scoreLine(counts) {
    return t("%1 of %2 right at the first try; %3 after tries, %4 after a hint, %5 shown", counts.first, counts.cells, counts.tries, counts.hint, counts.shown);
  }

  // --- Keeping the work ----------------------------------------------------
  //
  // The practice state is kept in the browser's local storage under the
  // page's identity, so that a reload continues where the student was.  A
  // browser without storage, or one that refuses it, still runs the page;
  // the page then says that the score is not kept.

  const storeKey = "quorlane lesson " + (data.identity || "");
  let storage = null;
  try {
    storage = window.localStorage;
    storage.setItem(storeKey + " probe", "1");
    storage.removeItem(storeKey + " probe");
  } catch (refusal) {
    storage = null;
  }

  function save() {
    courseChanged();
    if (!storage) return;
    try {
      storage.setItem(storeKey, JSON.stringify({ practice: state.practice, step: state.step, exercise: state.exercise, works: state.works }));
    } catch (refusal) {
      storage = null;
    }
  }

  // The stored state when it fits this page's steps, else null: a stored
  // text is untrusted and every part of it is checked before use.
  function stored() {
    let kept;
    try {
      kept = storage ? JSON.parse(storage.getItem(storeKey) || "null") : null;
    } catch (broken) {
      return null;
    }
    if (!kept || typeof kept !== "object" || !Array.isArray(kept.works) || kept.works.length !== exercises.length) return null;
    if (!Number.isInteger(kept.exercise) || kept.exercise < 0 || kept.exercise >= exercises.length || !kept.works[kept.exercise]) return null;
    const stepsOf = exercises[kept.exercise].steps;
    if (!Number.isInteger(kept.step) || kept.step < 0 || kept.step >= stepsOf.length) return null;
    const isCell = (c) =>
      c && typeof c.answer === "string" && typeof c.judged === "string" && Number.isInteger(c.tries) && c.tries >= 0 &&
      ["", "right", "wrong", "refused", "empty", "undeclared"].includes(c.verdict) && typeof c.reason === "string" && typeof c.hinted === "boolean";
    // The work of one exercise: one entry per step of it, each cell sound.
    const fitsExercise = (works, exerciseSteps) =>
      Array.isArray(works) &&
      works.length === exerciseSteps.length &&
      works.every(
        (work, k) =>
          work && typeof work.shown === "boolean" && Array.isArray(work.cells) && work.cells.length === exerciseSteps[k].cells.length &&
          work.cells.every((row) => Array.isArray(row) && row.length === exerciseSteps[k].cells.length && row.every(isCell)),
      );
    const fits = kept.works.every((works, e) => works === null || fitsExercise(works, exercises[e].steps));
    return fits ? { practice: kept.practice === true, step: kept.step, exercise: kept.exercise, works: kept.works } : null;
  }

  function restore() {
    const kept = stored();
    if (!kept) return;
    state.practice = kept.practice;
    state.works = kept.works;
    useExercise(kept.exercise);
    state.step = kept.step;
  }

  // --- Exercises -------------------------------------------------------------
  //
  // Besides the lesson's own matrix the page may carry fresh exercises
  // (data.exercises): instances of rising size over the same semiring and
  // algorithm, made by the program from their seeds and computed by its
  // plug-ins, each with its steps as the lesson's own.  "New exercise" goes
  // to the next one; after the last the page offers to start from the first
  // again, with every answer cleared.

  const exercises = [{ seed: null, steps: data.steps, names: data.names || [] }].concat(
    (Array.isArray(data.exercises) ? data.exercises : []).map((exercise) => ({ seed: exercise.seed, steps: exercise.steps, names: [] })),
  );
  state.works = exercises.map((exercise, e) => (e === 0 ? state.works[0] : null));

  // Puts exercise e on screen, its work begun blank the first time.
  function useExercise(e) {
    state.exercise = e;
    steps = exercises[e].steps;
    last = steps.length - 1;
    names = exercises[e].names;
    if (!state.works[e]) state.works[e] = freshWork();
  }

  // The exercise e on screen at its first step to practise, the focus on
  // its first answer.
  function showExercise(e) {
    useExercise(e);
    state.step = Math.min(1, last);
    state.selected = null;
    state.hint = null;
    state.cursor = [0, 0];
    state.allUsed = false;
    save();
    buildPrint();
    render({ cell: [0, 0] });
    document.getElementById("result").textContent = "";
  }

  function newExercise() {
    if (state.exercise + 1 < exercises.length) {
      showExercise(state.exercise + 1);
      return;
    }
    state.allUsed = true;
    renderExercise();
    document.getElementById("from-first").focus();
  }

  // Back to the first exercise with the answers of every exercise cleared.
  function startFromFirst() {
    state.works = exercises.map(() => null);
    showExercise(0);
  }

  // "Exercise 2 of 6, seed 1234" and the offer to start from the first.
  function renderExercise() {
    const box = document.getElementById("exercise-box");
    box.hidden = exercises.length < 2;
    if (box.hidden) return;
    const seed = exercises[state.exercise].seed;
    document.getElementById("exercise").textContent =
      seed === null ? t("Exercise %1 of %2", state.exercise + 1, exercises.length) : t("Exercise %1 of %2, seed %3", state.exercise + 1, exercises.length, seed);
    document.getElementById("all-used").hidden = !state.allUsed;
  }

  // The exercise controls, at the top of the practice box.
  function buildExerciseControls() {
    const box = element("div", null, "exercise-box");
    box.id = "exercise-box";
    const position = element("span", null, "exercise");
    position.id = "exercise";
    position.setAttribute("aria-live", "polite");
    const next = element("button", t("New exercise"));
    next.type = "button";
    next.id = "new-exercise";
    next.addEventListener("click", newExercise);
    const used = element("div", null, "ask");
    used.id = "all-used";
    used.setAttribute("role", "alertdialog");
    used.appendChild(element("p", t("All %1 exercises are used. Start over from the first? Its answers are cleared.", exercises.length)));
    const first = element("button", t("Start from the first"));
    first.type = "button";
    first.id = "from-first";
    first.addEventListener("click", startFromFirst);
    used.appendChild(first);
    used.hidden = true;
    box.append(position, " ", next, used);
    const practiceBox = document.getElementById("practice-box");
    practiceBox.insertBefore(box, practiceBox.firstChild);
  }

  // --- The graph -------------------------------------------------------------
  //
  // Each step carries its drawing (steps[k].drawing), decided by the program
  // as the handout's is: where the nodes stand, each line's curve with its
  // label's box (a two-way road of equal values is one line with an arrow
  // head at each end), each name's box.  It is painted here in the order the
  // handout's SVG is written, so the page's graph is the handout's.

  // The characters of a node's name shown in a header of the table; the
  // whole name is in the tooltip.
  const NAME_CHARACTERS = 12;
  // Widths of the lines, as the program draws them: a changed edge is a
  // double line over a broad stroke of the highlight, set apart from the
  // dashed path by its shape.
  const LINE = { plain: 1.2, double: 4.4, gap: 1.8, marker: 9, arrow: 9 };

  function nodePosition(drawing, node) {
    const place = drawing.nodes[node];
    return place ? place.at : [drawing.width / 2, drawing.height / 2];
  }

  // The edges along the path of the selected cell, as "from-to" keys.
  function pathEdges(step) {
    const keys = new Set();
    if (!state.selected || step === 0 || hidden(step)) return keys;
    const path = steps[step].paths[state.selected[0]][state.selected[1]];
    for (let k = 0; k + 1 < path.nodes.length; k++) keys.add(path.nodes[k] + "-" + path.nodes[k + 1]);
    return keys;
  }

  function curveData(curve) {
    return `M${curve[0]} C${curve[1]} ${curve[2]} ${curve[3]}`;
  }

  function arrowHead(tip, from, scale) {
    const angle = Math.atan2(tip[1] - from[1], tip[0] - from[0]);
    const length = LINE.arrow * scale;
    const side = (turn) => [tip[0] - length * Math.cos(angle + turn), tip[1] - length * Math.sin(angle + turn)];
    return svgElement("polygon", { points: `${tip} ${side(-0.4)} ${side(0.4)}`, class: "arrow" });
  }

  // Whether edge is drawn along the path: its own direction, or the
  // reverse of a two-way line.
  function onPath(edge, keys) {
    return keys.has(edge.from + "-" + edge.to) || (edge.twoWay && keys.has(edge.to + "-" + edge.from));
  }

  function drawEdge(svg, drawing, edge) {
    const scale = drawing.scale;
    const d = curveData(edge.curve);
    if (edge.changed) svg.appendChild(svgElement("path", { d, class: "edge-marker", "stroke-width": LINE.marker * scale }));
    svg.appendChild(svgElement("path", { d, class: "edge" + (edge.changed ? " changed" : ""), "stroke-width": (edge.changed ? LINE.double : LINE.plain) * scale }));
    if (edge.changed) svg.appendChild(svgElement("path", { d, class: "edge-gap", "stroke-width": LINE.gap * scale }));
    svg.appendChild(arrowHead(edge.curve[3], edge.curve[2], scale));
    if (edge.twoWay) svg.appendChild(arrowHead(edge.curve[0], edge.curve[1], scale));
  }

  // The path's dashed mark over each of its steps: along the edge's own
  // line where one is drawn, else straight between the two nodes' rims.
  function drawPath(svg, drawing, keys) {
    for (const key of keys) {
      const [from, to] = key.split("-").map(Number);
      if (from === to) continue;
      const edge = drawing.edges.find((e) => onPath(e, new Set([key])));
      let d;
      if (edge) {
        d = curveData(edge.curve);
      } else {
        const a = nodePosition(drawing, from), b = nodePosition(drawing, to);
        const length = Math.hypot(b[0] - a[0], b[1] - a[1]) || 1;
        const ux = ((b[0] - a[0]) / length) * drawing.radius, uy = ((b[1] - a[1]) / length) * drawing.radius;
        d = `M${a[0] + ux},${a[1] + uy} L${b[0] - ux},${b[1] - uy}`;
      }
      svg.appendChild(svgElement("path", { d, class: "path-mark", "stroke-width": 4 * drawing.scale, "stroke-dasharray": `${8 * drawing.scale} ${5 * drawing.scale}` }));
    }
  }

  function boxAttributes(box) {
    return { x: box.x - box.width / 2, y: box.y - box.height / 2, width: box.width, height: box.height };
  }

  function svgText(content, at, size, className) {
    const made = svgElement("text", { x: at[0], y: at[1], "font-size": size, class: className });
    made.textContent = content;
    return made;
  }

  // The graph of step as an SVG element; a hidden step shows its nodes only.
  function graph(step, withPath) {
    const drawing = steps[step].drawing;
    // The caption is the page's own, above the graph; its room in the
    // drawing holds the legend of the change mark.
    const svg = svgElement("svg", { viewBox: `0 0 ${drawing.width} ${drawing.height}`, role: "img" });
    svg.style.setProperty("--highlight-text", data.colourText || "#000000");
    svg.setAttribute("aria-label", t("Graph of %1", steps[step].caption));
    const shown = !hidden(step);
    if (shown) {
      const desc = svgElement("desc");
      desc.textContent = drawing.description;
      svg.appendChild(desc);
      const keys = withPath ? pathEdges(step) : new Set();
      for (const edge of drawing.edges) drawEdge(svg, drawing, edge);
      // The line of each edge on the path is marked as such too.
      const lines = svg.querySelectorAll(".edge");
      drawing.edges.forEach((edge, k) => lines[k].classList.toggle("path", onPath(edge, keys)));
      drawPath(svg, drawing, keys);
    } else {
      const note = svgText(t("This step is hidden until it is checked or shown."), [drawing.width / 2, 14], 12, "hidden-note");
      svg.appendChild(note);
    }
    for (const place of drawing.nodes) {
      const group = svgElement("g", { class: "node-group" });
      if (nodeName(place.node) !== "") {
        const title = svgElement("title");
        title.textContent = nodeLabel(place.node);
        group.appendChild(title);
      }
      group.appendChild(svgElement("circle", { cx: place.at[0], cy: place.at[1], r: drawing.radius, class: "node" }));
      group.appendChild(svgText(String(place.node + 1), place.at, drawing.fonts.node, "node-label"));
      svg.appendChild(group);
    }
    for (const place of drawing.nodes) {
      if (place.name === "") continue;
      const group = svgElement("g", { class: "name-group" });
      group.appendChild(svgElement("rect", { ...boxAttributes(place.nameBox), rx: place.nameBox.height / 2, class: "name-box" }));
      group.appendChild(svgText(place.name, [place.nameBox.x, place.nameBox.y], drawing.fonts.name, "node-name"));
      svg.appendChild(group);
    }
    if (shown) {
      for (const edge of drawing.edges) {
        const kind = edge.changed ? " changed" : "";
        svg.appendChild(svgElement("rect", { ...boxAttributes(edge.labelBox), class: "label-box" + kind }));
        svg.appendChild(svgText(edge.label, [edge.labelBox.x, edge.labelBox.y], drawing.fonts.label, "edge-label" + kind));
      }
      if (drawing.edges.some((edge) => edge.changed)) {
        // The legend: a short double line and what it means.
        const y = drawing.height - 15 * drawing.scale;
        const x = 12 * drawing.scale, end = 40 * drawing.scale;
        const d = `M${x},${y} L${end},${y}`;
        svg.appendChild(svgElement("path", { d, class: "edge-marker", "stroke-width": LINE.marker * drawing.scale }));
        svg.appendChild(svgElement("path", { d, class: "legend-line", "stroke-width": LINE.double * drawing.scale }));
        svg.appendChild(svgElement("path", { d, class: "edge-gap", "stroke-width": LINE.gap * drawing.scale }));
        const legend = svgText(drawing.legend, [end + 6 * drawing.scale, y], drawing.fonts.label, "change-legend");
        svg.appendChild(legend);
      }
    }
    return svg;
  }

  // --- The table -------------------------------------------------------------

  // The header of node's row or column: its number and, below it, its
  // name (shortened, whole in the tooltip).
  function header(node, scope) {
    const th = element("th", String(node + 1));
    th.setAttribute("scope", scope);
    const name = nodeName(node);
    if (name !== "") {
      th.appendChild(element("span", shortened(name, NAME_CHARACTERS), "node-name"));
      th.setAttribute("title", nodeLabel(node));
      th.setAttribute("aria-label", nodeLabel(node));
    }
    return th;
  }

  function headerRow(size) {
    const row = element("tr");
    row.appendChild(element("th"));
    for (let j = 0; j < size; j++) row.appendChild(header(j, "col"));
    return row;
  }

  // A plain table of step, for print and for the step before the one
  // practised; a hidden step has blank cells.
  function plainTable(step) {
    const table = element("table");
    table.setAttribute("aria-label", t("Table of %1", steps[step].caption));
    const cells = steps[step].cells;
    if (cells.length === 0) table.appendChild(element("caption", t("(empty matrix)")));
    table.appendChild(headerRow(cells.length));
    const blank = hidden(step);
    cells.forEach((row, i) => {
      const tr = element("tr");
      tr.appendChild(header(i, "row"));
      row.forEach((text, j) => {
        const td = element("td", blank ? "" : cellText(step, i, j, data.cellCharacters), steps[step].changed[i][j] && !blank ? "changed" : "");
        if (!blank) td.setAttribute("title", cellText(step, i, j, data.tooltipCharacters));
        // The corner mark is a picture: a reader hears the word, outside the value.
        if (steps[step].changed[i][j] && !blank) td.setAttribute("aria-describedby", "changed-word");
        tr.appendChild(td);
      });
      table.appendChild(tr);
    });
    return table;
  }

  // The cell of the on-screen table that shows the step's value.  The table
  // is one tab stop: only the cell under the cursor takes the focus by Tab,
  // the arrow keys move between the cells.
  function valueCell(step, i, j) {
    const td = element("td", null, steps[step].changed[i][j] ? "changed" : "");
    const button = element("button", cellText(step, i, j, data.cellCharacters));
    button.type = "button";
    button.dataset.row = i;
    button.dataset.column = j;
    button.tabIndex = state.cursor[0] === i && state.cursor[1] === j ? 0 : -1;
    const label = t("Row %1, column %2: %3", nodeLabel(i), nodeLabel(j), cellText(step, i, j, data.tooltipCharacters)) +
      (steps[step].changed[i][j] ? " (" + t("changed") + ")" : "");
    button.setAttribute("aria-label", label);
    button.setAttribute("title", cellText(step, i, j, data.tooltipCharacters));
    if (state.selected && state.selected[0] === i && state.selected[1] === j) button.classList.add("selected");
    button.addEventListener("click", () => selectCell(i, j));
    td.appendChild(button);
    return td;
  }

  // The sentence naming the one mistake whose value answer is for cell
  // (i, j) of step, or "" when no single one gives it (data.steps[k].mistakes
  // holds per cell what each telling mistake gives, judged as a right value
  // is).
  function namedMistake(step, i, j, answer) {
    const entries = ((steps[step].mistakes || [])[i] || [])[j] || [];
    const matched = entries.filter((entry) => judgeAnswer(answer, entry[0]).verdict === "right");
    if (matched.length !== 1) return "";
    const [, index, first, second] = matched[0];
    const words = (data.mistakeWords || [])[index] || "";
    return words.replace("%1", () => first).replace("%2", () => second);
  }

  // What a judged cell's mark says: the verdict with the text typed, whole.
  function markWords(cell) {
    if (cell.verdict === "right") return cell.shown ? t("%1 (shown by the hint)", cell.judged) : t("%1 is right", cell.judged);
    if (cell.verdict === "wrong") return t("%1 is wrong", cell.judged);
    if (cell.verdict === "refused") return t("not read: %1", cell.judged) + " (" + cell.reason + ")";
    if (cell.verdict === "empty") return t("no answer");
    return cell.reason;
  }

  // The cell of a step in practice: a field for the answer and, once
  // judged, its mark.  A cell judged right is kept as it is.
  function answerCell(step, i, j) {
    // A value held only in part cannot be checked: the cell is not asked,
    // and says so without giving the hidden value away.
    if (heldInPart(step, i, j)) {
      const words = t("too long to practise here; use the window");
      const td = element("td", null, "long");
      td.appendChild(element("span", words, "mark"));
      td.setAttribute("title", words);
      return td;
    }
    const cell = state.work[step].cells[i][j];
    const td = element("td");
    const input = element("input");
    input.type = "text";
    input.autocomplete = "off";
    input.spellcheck = false;
    input.enterKeyHint = "next";
    input.dataset.row = i;
    input.dataset.column = j;
    input.value = cell.answer;
    input.setAttribute("aria-label", t("Row %1, column %2", nodeLabel(i), nodeLabel(j)));
    input.addEventListener("input", () => {
      cell.answer = input.value;
      save();
    });
    // The field the student is at is the cell explained (once it may be)
    // and the cell that Check cell and Hint act on.
    input.addEventListener("focus", () => {
      state.cursor = [i, j];
      if (state.hint && (state.hint[0] !== i || state.hint[1] !== j)) state.hint = null;
      state.selected = [i, j];
      renderExplanation();
    });
    td.appendChild(input);
    if (cell.verdict !== "") {
      const right = cell.verdict === "right";
      const words = markWords(cell);
      td.classList.add(right ? "right" : "wrong");
      td.appendChild(element("span", (right ? "\u2713 " : "\u2717 ") + words, "mark"));
      const mistake = cell.verdict === "wrong" ? namedMistake(step, i, j, cell.judged) : "";
      if (mistake) td.appendChild(element("span", mistake, "mistake"));
      td.setAttribute("title", mistake ? words + ". " + mistake : words);
      input.setAttribute("aria-label", t("Row %1, column %2", nodeLabel(i), nodeLabel(j)) + ": " + words);
      input.readOnly = right;
    }
    return td;
  }

  function practising(step) {
    return state.practice && step > 0 && hidden(step);
  }

  function renderTable() {
    const step = state.step;
    const table = document.getElementById("grid");
    table.replaceChildren();
    table.setAttribute("aria-label", t("Table of %1", steps[step].caption));
    const cells = steps[step].cells;
    if (cells.length === 0) table.appendChild(element("caption", t("(empty matrix)")));
    table.appendChild(headerRow(cells.length));
    const answers = practising(step);
    table.classList.toggle("answers", answers);
    table.classList.toggle("small", cells.length <= 6);
    if (state.cursor[0] >= cells.length || state.cursor[1] >= cells.length) state.cursor = [0, 0];
    cells.forEach((row, i) => {
      const tr = element("tr");
      tr.appendChild(header(i, "row"));
      row.forEach((text, j) => tr.appendChild(answers ? answerCell(step, i, j) : valueCell(step, i, j)));
      table.appendChild(tr);
    });
  }

  // The step the practised one is computed from, beside it: its table and
  // graph, blank while that step is itself still to be done.
  function renderBefore() {
    const box = document.getElementById("before-box");
    const step = state.step;
    box.hidden = !(state.practice && step > 0);
    document.body.classList.toggle("practising", state.practice);
    if (box.hidden) return;
    document.getElementById("before-caption").textContent = t("The step before: %1", steps[step - 1].caption);
    document.getElementById("before-table").replaceChildren(plainTable(step - 1));
    document.getElementById("before-graph").replaceChildren(graph(step - 1, false));
    // A hint marks the cells the update reads in the step before.
    if (state.hint && hidden(step)) {
      const rows = document.querySelectorAll("#before-table tr");
      for (const [i, j] of hintOf(step, state.hint[0], state.hint[1], 1).sources) {
        const td = rows[i + 1] && rows[i + 1].children[j + 1];
        if (td) td.classList.add("source");
      }
    }
  }

  // The hint that the table scrolls sideways, shown while it does.
  function renderScrollHint() {
    const box = document.getElementById("table-box");
    document.getElementById("scroll-hint").hidden = box.scrollWidth <= box.clientWidth + 1;
  }

  // --- Explanation -----------------------------------------------------------

  function selectCell(i, j) {
    state.selected = [i, j];
    state.cursor = [i, j];
    render();
    focusCell(i, j);
  }

  function focusCell(i, j) {
    const again = document.querySelector(`#grid [data-row="${i}"][data-column="${j}"]`);
    if (again) again.focus();
  }

  // The hint of cell (i, j) at stage 1 (the update in symbols) or 2 (with
  // the values it reads), from the cell's explanation without its result
  // and without the line saying that the cell is unchanged, which would
  // tell it.  sources are the cells of the step before the update reads.
  function hintOf(step, i, j, stage) {
    const unchanged = t("unchanged: %1").replace("%1", "");
    const lines = steps[step].explained[i][j].split("\n").filter((line) => !line.startsWith(unchanged));
    let last = lines.pop() || "";
    const result = " = " + steps[step].cells[i][j];
    if (last.endsWith(result)) last = last.slice(0, last.length - result.length);
    else {
      // A special value ends the text in words ("no road"); a cut text has no end.
      const at = last.lastIndexOf(" = ");
      if (at >= 0 && last.indexOf("\u2026 (", at) < 0) last = last.slice(0, at);
    }
    const formula = last.split(" = ")[0];
    const sources = [];
    for (const [, letter, row, column] of formula.slice(formula.indexOf("\u2190") + 1).matchAll(/([A-Za-z]?)\((\d+),(\d+)\)/g))
      if (!letter) sources.push([Number(row) - 1, Number(column) - 1]);
    lines.push((stage === 1 ? formula : last) + " = ?");
    return { text: lines.join("\n"), sources };
  }

  function renderExplanation() {
    const step = state.step;
    const hint = document.getElementById("explain-hint");
    const text = document.getElementById("explain-text");
    const path = document.getElementById("path-text");
    text.textContent = "";
    path.textContent = "";
    // A short legend of what the semiring's texts and operations mean.
    if (data.meaning && !document.getElementById("semiring-meaning")) {
      const meaning = element("pre", data.meaning, "hint");
      meaning.id = "semiring-meaning";
      path.after(meaning);
    }
    if (step === 0) {
      hint.textContent = t("The initial matrix: nothing to compute yet.");
      return;
    }
    if (state.hint && hidden(step)) {
      const [i, j] = state.hint;
      hint.textContent = t("Hint for %1", cellLabel(i, j)) + " (" + state.hintStage + "/3)";
      text.textContent = cut(hintOf(step, i, j, state.hintStage).text, data.tooltipCharacters);
      return;
    }
    if (!state.selected || !cellOpen(step, state.selected[0], state.selected[1])) {
      hint.textContent = hidden(step) ? t("This step is hidden until it is checked or shown.") : t("Click a cell to see how its step made it.");
      return;
    }
    const [i, j] = state.selected;
    hint.textContent = t("Row %1, column %2", nodeLabel(i), nodeLabel(j));
    text.textContent = cut(steps[step].explained[i][j], data.tooltipCharacters);
    // The path is drawn on the graph only once the step is open; its text
    // follows the same rule.
    if (!hidden(step)) path.textContent = cut(steps[step].paths[i][j].text, data.tooltipCharacters);
  }

  // --- Practice --------------------------------------------------------------

  // Judges cell (i, j) of the current step as typed now.  A text judged
  // before is not a new try; a cell judged right stays right; an empty
  // cell is marked only when the whole step is checked.
  function judgeCell(i, j, wholeStep) {
    const step = state.step;
    const cell = state.work[step].cells[i][j];
    if (cell.long || cell.verdict === "right") return;
    const judgement = judgeAnswer(cell.answer, steps[step].cells[i][j]);
    if (judgement.verdict === "empty") {
      if (wholeStep) Object.assign(cell, { verdict: "empty", reason: "", judged: "" });
      return;
    }
    const newTry = cell.answer !== cell.judged || cell.tries === 0;
    if (newTry) cell.tries++;
    Object.assign(cell, { verdict: judgement.verdict, reason: judgement.reason, judged: cell.answer });
    if (newTry) courseJudged(step, i, j, cell);
    if (cell.verdict === "right" && state.hint && state.hint[0] === i && state.hint[1] === j) state.hint = null;
  }

  // Takes what the fields hold now, so that an answer not yet stored by an
  // input event (a paste, say) is judged as the student sees it.
  function takeAnswers() {
    const cells = state.work[state.step].cells;
    document.querySelectorAll("#grid input").forEach((input) => {
      cells[input.dataset.row][input.dataset.column].answer = input.value;
    });
  }

  function emptyCells() {
    return state.work[state.step].cells.flat().filter((cell) => !cell.long && cell.verdict !== "right" && cell.answer.replace(EDGE_BLANKS, "") === "").length;
  }

  // Check of the whole step: asks first, in the page, when cells are empty.
  function askCheck() {
    if (!practising(state.step)) return;
    takeAnswers();
    const empty = emptyCells();
    if (empty === 0) return checkStep();
    const ask = document.getElementById("ask");
    document.getElementById("ask-text").textContent = empty === 1 ? t("1 cell is empty: check anyway?") : t("%1 cells are empty: check anyway?", empty);
    ask.hidden = false;
    ask.returnFocus = document.activeElement;
    document.getElementById("ask-yes").focus();
  }

  function closeAsk() {
    const ask = document.getElementById("ask");
    if (ask.hidden) return;
    ask.hidden = true;
    const back = ask.returnFocus;
    ask.returnFocus = null;
    if (back && back.isConnected) back.focus();
  }

  function checkStep() {
    const step = state.step;
    takeAnswers();
    const wasFocused = focusPlace();
    steps[step].cells.forEach((row, i) => row.forEach((text, j) => judgeCell(i, j, true)));
    save();
    render(wasFocused);
    document.getElementById("result").textContent = solved(step) ? t("Step done: %1", scoreLine(score([state.work[step]]))) : scoreLine(score([state.work[step]]));
  }

  // Check of the one cell the student is at (the last answer field).
  function checkCell() {
    const step = state.step;
    if (!practising(step)) return;
    takeAnswers();
    const [i, j] = state.cursor;
    const wasFocused = focusPlace();
    judgeCell(i, j, false);
    const cell = state.work[step].cells[i][j];
    save();
    render(wasFocused);
    document.getElementById("result").textContent =
      cell.verdict === "" ? t("Row %1, column %2", nodeLabel(i), nodeLabel(j)) + ": " + t("no answer") : t("Row %1, column %2", nodeLabel(i), nodeLabel(j)) + ": " + markWords(cell);
    const mistake = cell.verdict === "wrong" ? namedMistake(step, i, j, cell.judged) : "";
    if (mistake) document.getElementById("result").textContent += ". " + mistake;
  }

  function show() {
    const step = state.step;
    if (!practising(step)) return;
    takeAnswers();
    state.work[step].shown = true;
    state.hint = null;
    save();
    render({ cell: state.cursor });
  }

  // The hint for the cell the student is at, one more at each press: the
  // update in symbols with the cells it reads marked in the step before,
  // then the values it reads, then the answer itself, which counts as
  // shown.
  function hint() {
    const step = state.step;
    if (!practising(step)) return;
    takeAnswers();
    const [i, j] = state.cursor;
    const cell = state.work[step].cells[i][j];
    if (cell.verdict === "right") return;
    cell.hinted = true;
    const again = state.hint && state.hint[0] === i && state.hint[1] === j;
    state.hintStage = again ? state.hintStage + 1 : 1;
    state.hint = [i, j];
    if (state.hintStage >= 3) {
      const answer = steps[step].cells[i][j];
      Object.assign(cell, { answer, judged: answer, verdict: "right", reason: "", shown: true });
      state.hint = null;
    }
    save();
    render(focusPlace());
  }

  // Back to a blank exercise: the answers, tries, hints and shown steps
  // of every step are cleared.
  function startOver() {
    state.work = freshWork();
    state.hint = null;
    save();
    render(focusPlace());
    document.getElementById("result").textContent = "";
  }

  function setPractice(on) {
    const final = document.getElementById("final");
    if (on) {
      state.work = freshWork();
      final.textContent = "";
    } else {
      const counts = score(state.work);
      final.textContent = counts.cells > 0 ? t("Practice ended: %1", scoreLine(counts)) : "";
      state.work = freshWork();
      // Out of practice the page is the lesson's own again, as the window
      // brings back the run an exercise replaced.
      if (state.exercise !== 0) {
        useExercise(0);
        state.step = Math.min(state.step, last);
        state.selected = null;
        state.cursor = [0, 0];
        state.allUsed = false;
      }
    }
    state.practice = on;
    state.hint = null;
    save();
    buildPrint();
    render(focusPlace());
  }

  function renderPractice() {
    const box = document.getElementById("practice-box");
    const step = state.step;
    box.hidden = !state.practice;
    if (!state.practice) return;
    const work = state.work[step];
    const active = practising(step);
    document.getElementById("task").textContent =
      step === 0 ? t("The initial matrix: nothing to compute yet.") : active ? t("Type the cells of this step, then press Check.") : "";
    for (const id of ["check", "check-cell", "hint", "show"]) document.getElementById(id).disabled = !active;
    const result = document.getElementById("result");
    result.textContent = work.shown ? t("Step shown: its cells not yet right score no credit.") : score([work]).cells > 0 ? scoreLine(score([work])) : "";
    // Cells once wrong and now right, or of a shown step, offer their
    // explanation; until then, nothing of their value is shown.
    const list = document.getElementById("wrong-cells");
    list.replaceChildren();
    if (step > 0)
      work.cells.forEach((row, i) =>
        row.forEach((cell, j) => {
          const missed = cell.verdict !== "" && (cell.tries > 1 || cell.hinted || cell.verdict !== "right");
          if (!missed || !cellOpen(step, i, j)) return;
          const why = element("button", t("Why is %1 %2?", cellLabel(i, j), cellText(step, i, j, data.cellCharacters)));
          why.type = "button";
          why.addEventListener("click", () => {
            state.selected = [i, j];
            renderExplanation();
            document.getElementById("explain-text").focus();
          });
          const item = element("li");
          item.appendChild(why);
          list.appendChild(item);
        }),
      );
    document.getElementById("score").textContent = t("Score: %1", scoreLine(score(state.work)));
    document.getElementById("kept").textContent = storage
      ? t("Your answers and score are kept in this browser until you start over.")
      : t("Your score is not kept: this browser does not let the page store it.");
  }

  // --- Paging ------------------------------------------------------------------

  // Where the focus is, so that it can be put back after the page is made
  // again: an element with an id, or a cell of the table.
  function focusPlace() {
    const at = document.activeElement;
    if (!at || at === document.body) return null;
    if (at.dataset && at.dataset.row !== undefined && at.closest("#grid")) return { cell: [Number(at.dataset.row), Number(at.dataset.column)] };
    return at.id ? { id: at.id } : null;
  }

  // The focus put back where it was; where that is gone or disabled, to
  // the table, so that it never falls to the page's body.
  function restoreFocus(place) {
    if (!place) return;
    if (place.id) {
      // A pager button disabled at the first or last step hands the focus
      // to the other one.
      const other = { next: "previous", previous: "next" }[place.id];
      for (const id of other ? [place.id, other] : [place.id]) {
        const target = document.getElementById(id);
        if (target && !target.disabled && !target.closest("[hidden]")) {
          target.focus();
          return;
        }
      }
    }
    const [i, j] = place.cell || state.cursor;
    focusCell(i, j);
    if (document.activeElement === document.body) focusCell(0, 0);
  }

  function render(place) {
    const step = state.step;
    document.getElementById("ask").hidden = true;
    document.getElementById("previous").disabled = step === 0;
    document.getElementById("next").disabled = step === last;
    document.getElementById("practice").checked = state.practice;
    document.getElementById("position").textContent = t("Step %1 of %2: %3", step, last, steps[step].caption);
    document.getElementById("does").textContent = steps[step].does;
    renderTable();
    renderBefore();
    document.getElementById("graph-box").replaceChildren(graph(step, true));
    renderExplanation();
    renderPractice();
    renderExercise();
    renderScrollHint();
    restoreFocus(place);
  }

  function go(step) {
    if (step < 0 || step > last || step === state.step) return;
    const place = focusPlace();
    state.step = step;
    state.selected = null;
    state.hint = null;
    state.cursor = [0, 0];
    save();
    // A focused cell or field belongs to the step left: the focus goes to
    // the new step's first cell.
    render(place && place.cell ? { cell: [0, 0] } : place);
  }

  // --- Print ---------------------------------------------------------------------

  // What is printed, made again before each print.  Without practice:
  // every step with its table and graph.  In practice: the exercise sheet,
  // the initial matrix and every later step blank, and, when the student
  // asks for it, the key on pages of its own.
  function buildPrint() {
    const all = document.getElementById("all-steps");
    all.replaceChildren();
    const practice = state.practice;
    const section = (k, into) => {
      const part = element("section");
      part.appendChild(element("h2", steps[k].caption));
      if (steps[k].does) part.appendChild(element("p", steps[k].does, "does"));
      const pair = element("div", null, "pair");
      const box = element("div", null, "graph-box");
      box.appendChild(graph(k, false));
      pair.appendChild(plainTable(k));
      pair.appendChild(box);
      part.appendChild(pair);
      into.appendChild(part);
    };
    state.practice = false;
    if (practice) {
      state.sheet = true;
      steps.forEach((step, k) => section(k, all));
      state.sheet = false;
    }
    if (!practice || document.getElementById("print-key").checked) {
      const key = element("div", null, practice ? "key" : "");
      if (practice) key.appendChild(element("h2", t("Key"), "key-title"));
      steps.forEach((step, k) => section(k, key));
      all.appendChild(key);
    }
    state.practice = practice;
  }

  // --- Keys ----------------------------------------------------------------------

  function answerFields() {
    return Array.from(document.querySelectorAll("#grid input"));
  }

  // The focus moved by delta answer fields, row by row; past the last field
  // it goes to the Check button.
  function moveField(from, delta) {
    const fields = answerFields();
    const next = fields.indexOf(from) + delta;
    if (next >= 0 && next < fields.length) fields[next].focus();
    else if (next >= fields.length) document.getElementById("check").focus();
  }

  // The arrow keys in the table of values: the cursor moves, and with it
  // the table's one tab stop.
  function moveCursor(key) {
    const size = steps[state.step].cells.length;
    const [i, j] = state.cursor;
    const moves = { ArrowLeft: [0, -1], ArrowRight: [0, 1], ArrowUp: [-1, 0], ArrowDown: [1, 0] };
    const [di, dj] = moves[key];
    const to = [Math.min(size - 1, Math.max(0, i + di)), Math.min(size - 1, Math.max(0, j + dj))];
    state.cursor = to;
    document.querySelectorAll("#grid button").forEach((button) => {
      button.tabIndex = Number(button.dataset.row) === to[0] && Number(button.dataset.column) === to[1] ? 0 : -1;
    });
    focusCell(to[0], to[1]);
  }

  function onKey(event) {
    const target = event.target;
    const field = target instanceof HTMLInputElement && target.type === "text";
    const answer = field && target.closest("#grid") !== null;
    const inTable = target instanceof HTMLButtonElement && target.closest("#grid") !== null;
    if (event.key === "Escape" && !document.getElementById("ask").hidden) {
      closeAsk();
      event.preventDefault();
      return;
    }
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey) && !event.altKey) {
      askCheck();
      event.preventDefault();
      return;
    }
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    if (event.key === "PageDown" || event.key === "PageUp") {
      go(state.step + (event.key === "PageDown" ? 1 : -1));
      event.preventDefault();
      return;
    }
    if (answer) {
      if (event.key !== "Enter") return;
      if (event.shiftKey) checkCell();
      else moveField(target, 1);
      event.preventDefault();
      return;
    }
    if (field) return;
    if (inTable && event.key.startsWith("Arrow")) {
      moveCursor(event.key);
      event.preventDefault();
      return;
    }
    if (event.key === "ArrowLeft") go(state.step - 1);
    else if (event.key === "ArrowRight") go(state.step + 1);
    else if (event.key === "Home") go(0);
    else if (event.key === "End") go(last);
    else return;
    event.preventDefault();
  }

  // --- Course platform and results ----------------------------------------
  //
  // Inside a course platform that speaks SCORM 1.2 the page reports to it:
  // the lesson status, the score, the time spent, one interaction per judged
  // try of a cell, and the practice state as the platform's suspend data.
  // Without a platform nothing of this runs and the page is a plain lesson.
  // Apart from that, "Save my results" downloads every judged answer with
  // its time, which quorlane-cli grade judges again.  The section learns of
  // the practice through two calls: courseJudged() after a new try of a
  // cell and courseChanged() whenever the state is saved.

  const SUSPEND_LIMIT = 4096;
  const RESPONSE_LIMIT = 255;
  const VERDICTS = ["", "right", "wrong", "refused", "empty", "undeclared"];

  // The platform's interface: window.API of this window or of a window
  // above it (its frames' parents, then its opener's), the way SCORM 1.2
  // content looks for it.  A window of another origin cannot be read and
  // ends the search there.
  function findApi(start) {
    let win = start;
    for (let hops = 0; win && hops < 500; hops++) {
      try {
        if (win.API && typeof win.API.LMSInitialize === "function") return win.API;
      } catch (foreign) {
        return null;
      }
      if (!win.parent || win.parent === win) break;
      win = win.parent;
    }
    return null;
  }

  const course = {
    api: null,
    began: Date.now(),
    passMark: null,
    interactions: 0,
    kept: "", // what the platform keeps of the work, when not all of it
    lastTry: Date.now(),
    lastStep: -1,
    work: null,
    finished: false,
    signature: "",
  };

  // Every judged answer, per exercise, for the results file and the
  // suspend data: record[exercise] = { seed, size, steps: { step: { shown,
  // cells: { "row,column": { hinted, answers: [{ text, at }] } } } } }.
  let record = {};
  const recordKey = storeKey + " answers";

  // The exercise practised now: its number (0 the lesson's own matrix) and
  // seed (null for exercise 0).
  function courseExercise() {
    const number = Number.isInteger(state.exercise) ? state.exercise : 0;
    const seed = number > 0 && number < exercises.length && exercises[number].seed !== null ? String(exercises[number].seed) : null;
    return { number, seed };
  }

  // Whether a stored record has the shape above; a stored text is
  // untrusted and a record of another shape is not used.
  function validRecord(kept) {
    const isObject = (o) => o !== null && typeof o === "object" && !Array.isArray(o);
    const isAnswer = (a) => isObject(a) && typeof a.text === "string" && typeof a.at === "number";
    const isCell = (c) => isObject(c) && typeof c.hinted === "boolean" && Array.isArray(c.answers) && c.answers.every(isAnswer);
    const isStep = (s) => isObject(s) && isObject(s.cells) && Object.values(s.cells).every(isCell);
    const isExercise = (e) => isObject(e) && (e.seed === null || typeof e.seed === "string") && Number.isInteger(e.size) && isObject(e.steps) && Object.values(e.steps).every(isStep);
    return isObject(kept) && Object.values(kept).every(isExercise);
  }

  function exerciseRecord() {
    const { number, seed } = courseExercise();
    if (!record[number]) record[number] = { seed, size: state.work[0].cells.length, steps: {} };
    return record[number];
  }

  function cellRecord(step, i, j) {
    const steps = exerciseRecord().steps;
    if (!steps[step]) steps[step] = { shown: false, cells: {} };
    const key = i + "," + j;
    if (!steps[step].cells[key]) steps[step].cells[key] = { hinted: false, answers: [] };
    return steps[step].cells[key];
  }

  function api(call, ...args) {
    if (!course.api) return "";
    try {
      return String(course.api[call](...args));
    } catch (failed) {
      return "";
    }
  }

  // "0001:02:03.40": a span of milliseconds as SCORM 1.2 writes it.
  function timespan(milliseconds) {
    const centis = Math.max(0, Math.round(milliseconds / 10));
    const pad = (n, width) => String(n).padStart(width, "0");
    const hours = Math.min(9999, Math.floor(centis / 360000));
    return `${pad(hours, 4)}:${pad(Math.floor(centis / 6000) % 60, 2)}:${pad(Math.floor(centis / 100) % 60, 2)}.${pad(centis % 100, 2)}`;
  }

  // The score reported: the cells right at the first try without a hint,
  // in percent of every cell the lesson asks, and whether every step is
  // done (solved or shown).
  function courseScore() {
    const asked = state.work.slice(1).reduce((sum, work) => sum + work.cells.flat().filter((cell) => !cell.long).length, 0);
    const counts = score(state.work);
    const raw = asked === 0 ? 0 : Math.round((100 * counts.first) / asked);
    const done = state.work.every((work, k) => k === 0 || work.shown || solved(k));
    let status = "incomplete";
    if (done && asked > 0) status = course.passMark === null ? "completed" : raw >= course.passMark ? "passed" : "failed";
    return { raw, status };
  }

  // A compact copy of the work: per step [shown, cells], a cell untouched
  // as 0, else [answer, tries, verdict, hinted, answer judged, reason].
  // Without answers, the texts of cells not right are left out.
  function packWork(withAnswers) {
    return state.work.map((work) => [
      work.shown ? 1 : 0,
      work.cells.map((row) =>
        row.map((cell) => {
          if (cell.tries === 0 && !cell.hinted && cell.answer === "") return 0;
          const keep = withAnswers || cell.verdict === "right";
          return [keep ? cell.answer : "", cell.tries, VERDICTS.indexOf(cell.verdict), cell.hinted ? 1 : 0, cell.answer === cell.judged ? 1 : 0, keep ? cell.reason : ""];
        }),
      ),
    ]);
  }

  // The work read back from packWork's form; null when it does not fit the
  // page's steps (suspend data is untrusted like any stored text).
  function unpackWork(packed) {
    if (!Array.isArray(packed) || packed.length !== steps.length) return null;
    const work = freshWork();
    for (let k = 0; k < steps.length; k++) {
      const [shown, rows] = Array.isArray(packed[k]) ? packed[k] : [];
      if (!Array.isArray(rows) || rows.length !== work[k].cells.length) return null;
      work[k].shown = shown === 1;
      for (let i = 0; i < rows.length; i++) {
        if (!Array.isArray(rows[i]) || rows[i].length !== rows.length) return null;
        for (let j = 0; j < rows.length; j++) {
          const cell = rows[i][j];
          if (cell === 0) continue;
          if (!Array.isArray(cell) || cell.length !== 6) return null;
          const [answer, tries, verdict, hinted, same, reason] = cell;
          if (typeof answer !== "string" || !Number.isInteger(tries) || tries < 0 || !Number.isInteger(verdict) || typeof reason !== "string") return null;
          if (verdict < 0 || verdict >= VERDICTS.length) return null;
          Object.assign(work[k].cells[i][j], { answer, tries, verdict: VERDICTS[verdict], hinted: hinted === 1, judged: same === 1 ? answer : "", reason });
        }
      }
    }
    return work;
  }

  // The suspend data, the fullest form that fits: the work with every
  // judged answer; else with this exercise's answers only; else the work
  // alone, its answers not yet right left out.
  function suspendData() {
    const current = courseExercise().number;
    const base = { v: 1, p: state.practice ? 1 : 0, s: state.step };
    const forms = [
      [Object.assign({}, base, { w: packWork(true), r: record }), ""],
      [Object.assign({}, base, { w: packWork(true), r: record[current] ? { [current]: record[current] } : {} }), t("The course platform keeps your work on this exercise only.")],
      [Object.assign({}, base, { w: packWork(false) }), t("The course platform keeps only part of your work: answers not yet right are left out.")],
    ];
    for (const [form, kept] of forms) {
      const text = JSON.stringify(form);
      if (text.length <= SUSPEND_LIMIT) return { text, kept };
    }
    return { text: "", kept: t("The course platform keeps only part of your work: answers not yet right are left out.") };
  }

  function resumeFrom(text) {
    let kept;
    try {
      kept = JSON.parse(text);
    } catch (broken) {
      return;
    }
    if (!kept || kept.v !== 1 || !Number.isInteger(kept.s) || kept.s < 0 || kept.s > last) return;
    const work = unpackWork(kept.w);
    if (!work) return;
    state.work = work;
    state.step = kept.s;
    state.practice = kept.p === 1;
    if (validRecord(kept.r)) record = kept.r;
  }

  // Sends the status, score, time and suspend data; commits when asked.
  function report(commit) {
    if (!course.api || course.finished) return;
    const { raw, status } = courseScore();
    api("LMSSetValue", "cmi.core.lesson_status", status);
    api("LMSSetValue", "cmi.core.score.min", "0");
    api("LMSSetValue", "cmi.core.score.max", "100");
    api("LMSSetValue", "cmi.core.score.raw", String(raw));
    api("LMSSetValue", "cmi.core.session_time", timespan(Date.now() - course.began));
    api("LMSSetValue", "cmi.core.exit", status === "incomplete" ? "suspend" : "");
    const suspend = suspendData();
    course.kept = suspend.kept;
    api("LMSSetValue", "cmi.suspend_data", suspend.text);
    if (commit) api("LMSCommit", "");
    renderCourse();
  }

  function renderCourse() {
    const line = document.getElementById("course-status");
    line.hidden = !course.api;
    if (!course.api) return;
    const { raw, status } = courseScore();
    line.textContent = t("Reported to the course: score %1 of 100, %2.", raw, t(status)) + (course.kept ? " " + course.kept : "");
  }

  // A new try of cell (i, j) of step: kept for the results file and sent to
  // the platform as an interaction.
  function courseJudged(step, i, j, cell) {
    const now = Date.now();
    const exercise = courseExercise();
    const kept = cellRecord(step, i, j);
    kept.answers.push({ text: cell.answer, at: now });
    if (course.api) {
      const n = course.interactions++;
      const prefix = "cmi.interactions." + n + ".";
      const all = characters(cell.answer);
      const response = all.length <= RESPONSE_LIMIT ? cell.answer : all.slice(0, RESPONSE_LIMIT - 1).join("") + "\u2026";
      const clock = new Date(now);
      const pad = (v) => String(v).padStart(2, "0");
      api("LMSSetValue", prefix + "id", `exercise${exercise.number}-step${step}-row${i + 1}-column${j + 1}-try${cell.tries}`);
      api("LMSSetValue", prefix + "type", "fill-in");
      api("LMSSetValue", prefix + "time", `${pad(clock.getHours())}:${pad(clock.getMinutes())}:${pad(clock.getSeconds())}`);
      api("LMSSetValue", prefix + "student_response", response);
      api("LMSSetValue", prefix + "result", cell.verdict === "right" ? "correct" : "wrong");
      api("LMSSetValue", prefix + "latency", timespan(now - course.lastTry));
    }
    course.lastTry = now;
  }

  // After every change of the state: a new run of work (started over, or a
  // new exercise) starts its record again; shown steps and hints are
  // noted; the platform hears of it.
  function courseChanged() {
    if (state.work !== course.work) {
      course.work = state.work;
      const untouched = state.work.every((work) => !work.shown && work.cells.flat().every((cell) => cell.tries === 0 && !cell.hinted));
      // Turning practice off keeps the record of the run it ended.
      if (untouched && state.practice) delete record[courseExercise().number];
    }
    if (state.step !== course.lastStep) {
      course.lastStep = state.step;
      course.lastTry = Date.now();
    }
    state.work.forEach((work, k) => {
      if (k === 0) return;
      if (work.shown) exerciseRecord().steps[k] = Object.assign(exerciseRecord().steps[k] || { cells: {} }, { shown: true });
      work.cells.forEach((row, i) => row.forEach((cell, j) => cell.hinted && (cellRecord(k, i, j).hinted = true)));
    });
    if (storage) {
      try {
        storage.setItem(recordKey, JSON.stringify(record));
      } catch (refusal) {
        // The work itself is kept by save(); the record is lost with it.
      }
    }
    // Typing alone changes no score: the platform then hears of it at the
    // next commit, not at every key.
    const signature = JSON.stringify([score(state.work), state.step, state.practice]);
    report(signature !== course.signature);
    course.signature = signature;
  }

  // The results file: the student's name, the page's identity and every
  // exercise's judged answers.  Its score is for the student's eyes only;
  // quorlane-cli grade counts from the answers.
  function results(name) {
    const exercises = Object.keys(record)
      .map(Number)
      .sort((a, b) => a - b)
      .map((number) => {
        const kept = record[number];
        return {
          exercise: number,
          seed: kept.seed,
          size: kept.size,
          steps: Object.keys(kept.steps)
            .map(Number)
            .sort((a, b) => a - b)
            .map((step) => ({
              step,
              shown: kept.steps[step].shown === true,
              cells: Object.entries(kept.steps[step].cells).map(([key, cell]) => {
                const [row, column] = key.split(",").map(Number);
                return { row, column, hinted: cell.hinted, answers: cell.answers };
              }),
            })),
        };
      });
    return { quorlane: "results", version: 1, name, identity: data.identity || "", saved: new Date().toISOString(), score: score(state.work), exercises };
  }

  function saveResults() {
    const field = document.getElementById("student-name");
    const said = document.getElementById("results-said");
    const name = field.value.trim();
    if (name === "") {
      said.textContent = t("Type your name first, so that your teacher knows whose results these are.");
      field.focus();
      return;
    }
    const file = "results-" + name.replace(/[^\p{L}\p{N}_-]+/gu, "-").slice(0, 60) + ".json";
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([JSON.stringify(results(name), null, 1)], { type: "application/json" }));
    link.download = file;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 0);
    said.textContent = t("Your results are saved as %1.", file);
  }

  function finishCourse() {
    if (!course.api || course.finished) return;
    report(true);
    api("LMSFinish", "");
    course.finished = true;
  }

  // Before the first render: the platform, if any, and the work it kept;
  // else the answers this browser kept.
  function startCourse() {
    try {
      const kept = storage ? JSON.parse(storage.getItem(recordKey) || "{}") : {};
      if (validRecord(kept)) record = kept;
    } catch (broken) {
      record = {};
    }
    course.api = findApi(window);
    if (!course.api) {
      try {
        if (window.opener) course.api = findApi(window.opener);
      } catch (foreign) {
        course.api = null;
      }
    }
    if (course.api && api("LMSInitialize", "") !== "true") course.api = null;
    const mark = document.querySelector('meta[name="quorlane-pass-mark"]');
    const mastery = mark ? mark.getAttribute("content") : api("LMSGetValue", "cmi.student_data.mastery_score");
    if (/^\d+$/.test(mastery || "") && Number(mastery) <= 100) course.passMark = Number(mastery);
    if (course.api) {
      course.interactions = Number(api("LMSGetValue", "cmi.interactions._count")) || 0;
      const suspended = api("LMSGetValue", "cmi.suspend_data");
      if (suspended) resumeFrom(suspended);
      window.addEventListener("pagehide", finishCourse);
    }
    course.work = state.work;
    document.getElementById("student-label").textContent = t("Your name");
    document.getElementById("save-results").textContent = t("Save my results");
    document.getElementById("save-results").addEventListener("click", saveResults);
    if (course.api) report(true);
  }

  // --- Start -------------------------------------------------------------------------

  function start() {
    document.documentElement.style.setProperty("--highlight", data.colour);
    // Text and the corner mark on the highlight: black or white, whichever reads.
    document.documentElement.style.setProperty("--mark", data.colourText || "#000000");
    // A reader hears what each step did after its caption (the pager's line).
    document.getElementById("does").setAttribute("aria-live", "polite");
    // The word that describes a changed cell of the plain tables to a reader.
    const changedWord = element("span", t("changed"));
    changedWord.id = "changed-word";
    changedWord.hidden = true;
    document.body.appendChild(changedWord);
    document.getElementById("title").textContent = data.title;
    const facts = document.getElementById("facts");
    for (const [key, value] of [["Algorithm", data.algorithm], ["Semiring", data.semiring], ["Matrix", data.matrix]]) {
      facts.appendChild(element("dt", t(key)));
      facts.appendChild(element("dd", value));
    }
    const words = {
      "code-label": "Pseudo-code",
      "practice-label": "Practice",
      check: "Check",
      "check-cell": "Check cell",
      hint: "Hint",
      show: "Show step",
      "start-over": "Start over",
      "print-key-label": "Print the key too",
      "ask-yes": "Check anyway",
      "ask-no": "Go back",
      "scroll-hint": "The table is wider than the screen: scroll it sideways.",
    };
    for (const [id, key] of Object.entries(words)) document.getElementById(id).textContent = t(key);
    document.getElementById("code").textContent = data.code;
    document.getElementById("code-box").hidden = data.code === "";
    document.getElementById("legend").textContent = t("marks the cells and edges that changed from the step before; an edge i → j stands for the non-zero cell in row i, column j.");
    document.getElementById("keys").textContent = t(
      "Keys: Page Down and Page Up page through the steps, and so do ← and → outside a field; in the table the arrow keys move and Enter explains a cell. In an answer, Enter or Tab goes to the next cell and Shift+Tab back, Shift+Enter checks the cell and Ctrl+Enter the step.",
    );
    document.getElementById("previous").textContent = "\u2190 " + t("Previous step");
    document.getElementById("next").textContent = t("Next step") + " \u2192";
    document.getElementById("rule").textContent = describeRule();

    document.getElementById("previous").addEventListener("click", () => go(state.step - 1));
    document.getElementById("next").addEventListener("click", () => go(state.step + 1));
    document.getElementById("check").addEventListener("click", askCheck);
    document.getElementById("check-cell").addEventListener("click", checkCell);
    document.getElementById("hint").addEventListener("click", hint);
    document.getElementById("show").addEventListener("click", show);
    document.getElementById("start-over").addEventListener("click", startOver);
    document.getElementById("print-key").addEventListener("change", buildPrint);
    document.getElementById("ask-yes").addEventListener("click", () => {
      const ask = document.getElementById("ask");
      const back = ask.returnFocus;
      ask.hidden = true;
      if (back && back.isConnected) back.focus();
      checkStep();
    });
    document.getElementById("ask-no").addEventListener("click", closeAsk);
    document.getElementById("practice").addEventListener("change", (event) => setPractice(event.target.checked));
    document.addEventListener("keydown", onKey);
    window.addEventListener("resize", renderScrollHint);
    window.addEventListener("beforeprint", () => {
      buildPrint();
      document.getElementById("code-box").open = true;
    });
    buildExerciseControls();
    restore();
    startCourse();
    buildPrint();
    render();
  }

  start();
})();
