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

  const state = {
    step: 0,
    practice: false,
    selected: null, // [row, column] of the cell explained
    // Per step: typed answers, the verdicts once checked, whether shown.
    work: steps.map((step) => ({
      answers: step.cells.map((row) => row.map(() => "")),
      verdicts: null,
      shown: false,
      scored: null, // [right, cells] of the first check
    })),
  };

  function hidden(step) {
    const work = state.work[step];
    return state.practice && step > 0 && !work.shown && !work.verdicts;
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

  // A plain table of step, for print.
  function plainTable(step) {
    const table = element("table");
    table.setAttribute("aria-label", t("Table of %1", steps[step].caption));
    const cells = steps[step].cells;
    if (cells.length === 0) table.appendChild(element("caption", t("(empty matrix)")));
    table.appendChild(headerRow(cells.length));
    cells.forEach((row, i) => {
      const tr = element("tr");
      tr.appendChild(header(i, "row"));
      row.forEach((text, j) => {
        const td = element("td", cellText(step, i, j, data.cellCharacters), steps[step].changed[i][j] ? "changed" : "");
        td.setAttribute("title", cellText(step, i, j, data.tooltipCharacters));
        tr.appendChild(td);
      });
      table.appendChild(tr);
    });
    return table;
  }

  // The cell of the on-screen table that shows the step's value.
  function valueCell(step, i, j) {
    const td = element("td", null, steps[step].changed[i][j] ? "changed" : "");
    const button = element("button", cellText(step, i, j, data.cellCharacters));
    button.type = "button";
    button.dataset.row = i;
    button.dataset.column = j;
    const label = t("Row %1, column %2: %3", nodeLabel(i), nodeLabel(j), cellText(step, i, j, data.tooltipCharacters)) +
      (steps[step].changed[i][j] ? " (" + t("changed") + ")" : "");
    button.setAttribute("aria-label", label);
    button.setAttribute("title", cellText(step, i, j, data.tooltipCharacters));
    if (state.selected && state.selected[0] === i && state.selected[1] === j) button.classList.add("selected");
    button.addEventListener("click", () => selectCell(i, j));
    td.appendChild(button);
    return td;
  }

  // The cell of a step in practice: a field for the answer and, once
  // checked, its mark.
  function answerCell(step, i, j) {
    const work = state.work[step];
    // A value held only in part cannot be checked: the cell is not asked,
    // and says so without giving the hidden value away.
    if (heldInPart(step, i, j)) {
      const words = t("too long to practise here; use the window");
      const td = element("td", null, "long");
      td.appendChild(element("span", words, "mark"));
      td.setAttribute("title", words);
      return td;
    }
    const td = element("td");
    const input = element("input");
    input.type = "text";
    input.autocomplete = "off";
    input.spellcheck = false;
    input.dataset.row = i;
    input.dataset.column = j;
    input.value = work.answers[i][j];
    input.setAttribute("aria-label", t("Row %1, column %2", nodeLabel(i), nodeLabel(j)));
    input.addEventListener("input", () => {
      work.answers[i][j] = input.value;
    });
    td.appendChild(input);
    if (work.verdicts) {
      const verdict = work.verdicts[i][j];
      const right = verdict === "right";
      td.classList.add(right ? "right" : "wrong");
      const reason = work.reasons ? work.reasons[i][j] : "";
      const words = right ? t("right") : verdict === "refused" ? t("not read: %1", cut(work.answers[i][j], data.hintCharacters)) + " (" + reason + ")" : verdict === "empty" ? t("no answer") : verdict === "undeclared" ? reason : t("wrong");
      const mark = element("span", (right ? "\u2713 " : "\u2717 ") + words, "mark");
      td.appendChild(mark);
      td.setAttribute("title", words);
      input.setAttribute("aria-label", t("Row %1, column %2", nodeLabel(i), nodeLabel(j)) + ": " + words);
    }
    return td;
  }

  function renderTable() {
    const step = state.step;
    const table = document.getElementById("grid");
    table.replaceChildren();
    table.setAttribute("aria-label", t("Table of %1", steps[step].caption));
    const cells = steps[step].cells;
    if (cells.length === 0) table.appendChild(element("caption", t("(empty matrix)")));
    table.appendChild(headerRow(cells.length));
    const practising = state.practice && step > 0 && !state.work[step].shown;
    cells.forEach((row, i) => {
      const tr = element("tr");
      tr.appendChild(header(i, "row"));
      row.forEach((text, j) => {
        const td = practising ? answerCell(step, i, j) : valueCell(step, i, j);
        tr.appendChild(td);
      });
      table.appendChild(tr);
    });
  }

  // --- Explanation -----------------------------------------------------------

  function selectCell(i, j) {
    state.selected = [i, j];
    render();
    const again = document.querySelector(`#grid [data-row="${i}"][data-column="${j}"]`);
    if (again) again.focus();
  }

  function renderExplanation() {
    const step = state.step;
    const hint = document.getElementById("explain-hint");
    const text = document.getElementById("explain-text");
    const path = document.getElementById("path-text");
    text.textContent = "";
    path.textContent = "";
    if (step === 0) {
      hint.textContent = t("The initial matrix: nothing to compute yet.");
      return;
    }
    if (hidden(step)) {
      hint.textContent = t("This step is hidden until it is checked or shown.");
      return;
    }
    if (!state.selected) {
      hint.textContent = t("Click a cell to see how its step made it.");
      return;
    }
    const [i, j] = state.selected;
    hint.textContent = t("Row %1, column %2", nodeLabel(i), nodeLabel(j));
    text.textContent = cut(steps[step].explained[i][j], data.tooltipCharacters);
    path.textContent = cut(steps[step].paths[i][j].text, data.tooltipCharacters);
  }

  // --- Practice --------------------------------------------------------------

  function check() {
    const step = state.step;
    const work = state.work[step];
    // Answers still in their fields are taken as they stand.
    document.querySelectorAll("#grid input").forEach((input) => {
      work.answers[input.dataset.row][input.dataset.column] = input.value;
    });
    const judged = steps[step].cells.map((row, i) => row.map((text, j) => (heldInPart(step, i, j) ? { verdict: "long", reason: "" } : judgeAnswer(work.answers[i][j], text))));
    work.verdicts = judged.map((row) => row.map((judgement) => judgement.verdict));
    work.reasons = judged.map((row) => row.map((judgement) => judgement.reason));
    const right = work.verdicts.flat().filter((v) => v === "right").length;
    const total = work.verdicts.flat().filter((v) => v !== "long").length;
    if (!work.scored) work.scored = [right, total];
    render();
    document.getElementById("result").textContent = t("%1 of %2 right", right, total);
  }

  function show() {
    state.work[state.step].shown = true;
    render();
    document.getElementById("result").textContent = steps[state.step].caption;
  }

  function renderPractice() {
    const box = document.getElementById("practice-box");
    const step = state.step;
    box.hidden = !state.practice;
    if (!state.practice) return;
    const work = state.work[step];
    const active = step > 0;
    document.getElementById("task").textContent = active ? t("Type the cells of this step, then press Check.") : t("The initial matrix: nothing to compute yet.");
    document.getElementById("check").disabled = !active || work.shown;
    document.getElementById("show").disabled = !active || work.shown;
    const result = document.getElementById("result");
    result.textContent = work.verdicts ? t("%1 of %2 right", work.verdicts.flat().filter((v) => v === "right").length, work.verdicts.flat().filter((v) => v !== "long").length) : "";
    // After a check, each wrong cell offers its explanation.
    const list = document.getElementById("wrong-cells");
    list.replaceChildren();
    if (work.verdicts && active) {
      work.verdicts.forEach((row, i) =>
        row.forEach((verdict, j) => {
          if (verdict === "right" || verdict === "long") return;
          const item = element("li");
          const why = element("button", t("Why is %1 %2?", cellLabel(i, j), cellText(step, i, j, data.cellCharacters)));
          why.type = "button";
          why.addEventListener("click", () => {
            state.selected = [i, j];
            renderExplanation();
            document.getElementById("explain-text").focus();
          });
          item.appendChild(why);
          list.appendChild(item);
        }),
      );
    }
    let right = 0, cells = 0, checked = 0;
    for (const w of state.work) {
      if (!w.scored) continue;
      right += w.scored[0];
      cells += w.scored[1];
      checked++;
    }
    document.getElementById("score").textContent = t("Score: %1 of %2 cells right in %3 checked steps", right, cells, checked);
  }

  // --- Paging ------------------------------------------------------------------

  function render() {
    const step = state.step;
    document.getElementById("previous").disabled = step === 0;
    document.getElementById("next").disabled = step === last;
    document.getElementById("position").textContent = t("Step %1 of %2: %3", step, last, steps[step].caption);
    document.getElementById("does").textContent = hidden(step) ? "" : steps[step].does;
    renderTable();
    const box = document.getElementById("graph-box");
    box.replaceChildren(graph(step, true));
    renderExplanation();
    renderPractice();
  }

  function go(step) {
    if (step < 0 || step > last || step === state.step) return;
    state.step = step;
    state.selected = null;
    render();
  }

  // --- Print ---------------------------------------------------------------------

  // Every step with its table and graph, shown only in print.  Made again
  // when the page is printed, so that steps hidden for practice are printed
  // whole.
  function buildPrint() {
    const all = document.getElementById("all-steps");
    all.replaceChildren();
    const practice = state.practice;
    state.practice = false;
    steps.forEach((step, k) => {
      const section = element("section");
      section.appendChild(element("h2", step.caption));
      if (step.does) section.appendChild(element("p", step.does, "does"));
      const pair = element("div", null, "pair");
      const box = element("div", null, "graph-box");
      box.appendChild(graph(k, false));
      pair.appendChild(plainTable(k));
      pair.appendChild(box);
      section.appendChild(pair);
      all.appendChild(section);
    });
    state.practice = practice;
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
    document.getElementById("code-label").textContent = t("Pseudo-code");
    document.getElementById("code").textContent = data.code;
    document.getElementById("code-box").hidden = data.code === "";
    document.getElementById("legend").textContent = t("marks the cells and edges that changed from the step before; an edge i → j stands for the non-zero cell in row i, column j.");
    document.getElementById("keys").textContent = t("Keys: ← and → page through the steps.");
    document.getElementById("previous").textContent = "\u2190 " + t("Previous step");
    document.getElementById("next").textContent = t("Next step") + " \u2192";
    document.getElementById("practice-label").textContent = t("Practice");
    document.getElementById("check").textContent = t("Check");
    document.getElementById("show").textContent = t("Show");
    document.getElementById("rule").textContent = describeRule();

    document.getElementById("previous").addEventListener("click", () => go(state.step - 1));
    document.getElementById("next").addEventListener("click", () => go(state.step + 1));
    document.getElementById("check").addEventListener("click", check);
    document.getElementById("show").addEventListener("click", show);
    document.getElementById("practice").addEventListener("change", (event) => {
      state.practice = event.target.checked;
      render();
    });
    document.addEventListener("keydown", (event) => {
      if (event.altKey || event.ctrlKey || event.metaKey) return;
      // In a field the arrow keys move the caret; Enter there checks.
      if (event.target instanceof HTMLInputElement && event.target.type === "text") {
        if (event.key === "Enter") check();
        return;
      }
      if (event.key === "ArrowLeft") go(state.step - 1);
      else if (event.key === "ArrowRight") go(state.step + 1);
      else return;
      event.preventDefault();
    });
    window.addEventListener("beforeprint", () => {
      buildPrint();
      document.getElementById("code-box").open = true;
    });
    buildPrint();
    render();
  }

  start();
})();
