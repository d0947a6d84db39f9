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
  const steps = data.steps;
  const last = steps.length - 1;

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

  const names = data.names || [];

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
    const expected = readValue(cellText);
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
    sheet: false, // while the printed exercise sheet is made
    work: freshWork(),
  };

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
  // shown).  works is the list of the steps' work to count.

  function score(works) {
    const counts = { first: 0, tries: 0, hint: 0, shown: 0, cells: 0 };
    for (const work of works) {
      const cells = work.cells.flat().filter((cell) => !cell.long);
      if (!work.shown && !cells.some((cell) => cell.tries > 0)) continue;
      counts.cells += cells.length;
      for (const cell of cells) {
        if (cell.verdict === "right") {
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
    if (!storage) return;
    try {
      storage.setItem(storeKey, JSON.stringify({ practice: state.practice, step: state.step, work: state.work }));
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
    if (!kept || typeof kept !== "object" || !Array.isArray(kept.work) || kept.work.length !== steps.length) return null;
    if (!Number.isInteger(kept.step) || kept.step < 0 || kept.step > last) return null;
    const isCell = (c) =>
      c && typeof c.answer === "string" && typeof c.judged === "string" && Number.isInteger(c.tries) && c.tries >= 0 &&
      ["", "right", "wrong", "refused", "empty", "undeclared"].includes(c.verdict) && typeof c.reason === "string" && typeof c.hinted === "boolean";
    const fits = kept.work.every(
      (work, k) =>
        work && typeof work.shown === "boolean" && Array.isArray(work.cells) && work.cells.length === steps[k].cells.length &&
        work.cells.every((row) => Array.isArray(row) && row.length === steps[k].cells.length && row.every(isCell)),
    );
    return fits ? { practice: kept.practice === true, step: kept.step, work: kept.work } : null;
  }

  function restore() {
    const kept = stored();
    if (!kept) return;
    state.practice = kept.practice;
    state.step = kept.step;
    state.work = kept.work;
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

  // What a judged cell's mark says: the verdict with the text typed, whole.
  function markWords(cell) {
    if (cell.verdict === "right") return t("%1 is right", cell.judged);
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
      td.setAttribute("title", words);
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

  // The explanation of cell (i, j) without its result: what the step
  // combines to make it.
  function hintText(step, i, j) {
    const whole = steps[step].explained[i][j];
    const result = " = " + steps[step].cells[i][j];
    if (whole.endsWith(result)) return whole.slice(0, whole.length - result.length) + " = ?";
    // A special value ends the text in words ("no road"); a cut text has no end.
    const at = whole.lastIndexOf(" = ");
    return at >= 0 && whole.indexOf("\u2026 (", at) < 0 ? whole.slice(0, at) + " = ?" : whole;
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
      hint.textContent = t("Hint for %1", cellLabel(i, j));
      text.textContent = cut(hintText(step, i, j), data.tooltipCharacters);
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
    if (cell.answer !== cell.judged || cell.tries === 0) cell.tries++;
    Object.assign(cell, { verdict: judgement.verdict, reason: judgement.reason, judged: cell.answer });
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

  // The hint for the cell the student is at: how its step combines the
  // step before to make it, without the result.
  function hint() {
    const step = state.step;
    if (!practising(step)) return;
    takeAnswers();
    const [i, j] = state.cursor;
    const cell = state.work[step].cells[i][j];
    if (cell.verdict === "right") return;
    cell.hinted = true;
    state.hint = [i, j];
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

  // --- Start -------------------------------------------------------------------------

  function start() {
    document.documentElement.style.setProperty("--highlight", data.colour);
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
    restore();
    buildPrint();
    render();
  }

  start();
})();
