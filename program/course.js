// The index page of a course package: the lessons in order, one shown at a
// time in a frame.  Inside a course platform (SCORM 1.2) the index stands
// between the lessons and the platform: each lesson finds the index's
// interface first and reports to it as it would to the platform, and the
// index reports one status, one score and one time for the whole course,
// with every lesson's interactions (their ids prefixed with the lesson)
// and every lesson's practice state in the platform's suspend data.
// Without a platform the lessons are plain lesson pages.
"use strict";

(function () {
  const data = JSON.parse(document.getElementById("course-data").textContent);
  const SUSPEND_LIMIT = 4096;
  const DONE = ["completed", "passed", "failed"];

  function t(key, ...args) {
    const text = Object.prototype.hasOwnProperty.call(data.words, key) ? data.words[key] : key;
    return text.replace(/%(\d)/g, (all, n) => (n - 1 < args.length ? String(args[n - 1]) : all));
  }

  // The platform's interface, searched from the index's parent up and then
  // from its opener, as SCORM 1.2 content searches for it.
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

  let platform = window.parent !== window ? findApi(window.parent) : null;
  try {
    if (!platform && window.opener) platform = findApi(window.opener);
  } catch (foreign) {
    platform = null;
  }

  function call(name, ...args) {
    try {
      return String(platform[name](...args));
    } catch (failed) {
      return "";
    }
  }

  const began = Date.now();
  const lessons = data.lessons.map(() => ({ status: "", raw: 0, suspend: "" }));
  let current = 0;
  // The lesson being opened: it becomes the current one when it starts,
  // so that what the lesson before says as it leaves is still its own.
  let opening = 0;
  let interactions = 0;
  // The platform's interaction number of each lesson's interaction n.
  const numbered = new Map();
  let kept = "";
  let finished = false;

  function timespan(milliseconds) {
    const centis = Math.max(0, Math.round(milliseconds / 10));
    const pad = (n, width) => String(n).padStart(width, "0");
    const hours = Math.min(9999, Math.floor(centis / 360000));
    return `${pad(hours, 4)}:${pad(Math.floor(centis / 6000) % 60, 2)}:${pad(Math.floor(centis / 100) % 60, 2)}.${pad(centis % 100, 2)}`;
  }

  // The course's score: the lessons' scores weighted by the cells each
  // asks; done when every lesson is.
  function courseScore() {
    const asked = data.lessons.reduce((sum, lesson) => sum + lesson.asked, 0);
    const raw = asked === 0 ? 0 : Math.round(lessons.reduce((sum, lesson, k) => sum + lesson.raw * data.lessons[k].asked, 0) / asked);
    const done = lessons.every((lesson) => DONE.includes(lesson.status));
    let status = "incomplete";
    if (done) status = data.passMark === null ? "completed" : raw >= data.passMark ? "passed" : "failed";
    return { raw, status };
  }

  // Every lesson's state; where that does not fit, the current lesson's
  // practice state only.
  function suspendData() {
    const whole = { v: 1, c: current, s: lessons.map((l) => l.status), r: lessons.map((l) => l.raw), l: lessons.map((l) => l.suspend) };
    const text = JSON.stringify(whole);
    if (text.length <= SUSPEND_LIMIT) return { text, kept: "" };
    const part = JSON.stringify(Object.assign(whole, { l: lessons.map((l, k) => (k === current ? l.suspend : "")) }));
    if (part.length <= SUSPEND_LIMIT) return { text: part, kept: t("The course platform keeps your work on this exercise only.") };
    return { text: JSON.stringify(Object.assign(whole, { l: lessons.map(() => "") })), kept: t("The course platform keeps your work on this exercise only.") };
  }

  function resume(text) {
    let state;
    try {
      state = JSON.parse(text);
    } catch (broken) {
      return;
    }
    if (!state || state.v !== 1 || !Array.isArray(state.l) || state.l.length !== lessons.length) return;
    lessons.forEach((lesson, k) => {
      lesson.status = typeof state.s[k] === "string" ? state.s[k] : "";
      lesson.raw = Number.isInteger(state.r[k]) ? state.r[k] : 0;
      lesson.suspend = typeof state.l[k] === "string" ? state.l[k] : "";
    });
    if (Number.isInteger(state.c) && state.c >= 0 && state.c < lessons.length) current = state.c;
  }

  function report(commit) {
    if (!platform || finished) return;
    const { raw, status } = courseScore();
    call("LMSSetValue", "cmi.core.lesson_status", status);
    call("LMSSetValue", "cmi.core.score.min", "0");
    call("LMSSetValue", "cmi.core.score.max", "100");
    call("LMSSetValue", "cmi.core.score.raw", String(raw));
    call("LMSSetValue", "cmi.core.session_time", timespan(Date.now() - began));
    call("LMSSetValue", "cmi.core.exit", status === "incomplete" ? "suspend" : "");
    const suspend = suspendData();
    kept = suspend.kept;
    call("LMSSetValue", "cmi.suspend_data", suspend.text);
    if (commit) call("LMSCommit", "");
    renderStatus();
  }

  // What a lesson sets: its own status, score and state are kept per
  // lesson; its interactions go to the platform under the course's
  // numbers; its time is the course's.
  function setValue(element, value) {
    const lesson = lessons[current];
    if (element === "cmi.core.lesson_status") lesson.status = String(value);
    else if (element === "cmi.core.score.raw") lesson.raw = Number(value) || 0;
    else if (element === "cmi.suspend_data") lesson.suspend = String(value);
    else {
      const match = /^cmi\.interactions\.(\d+)\.(.*)$/.exec(element);
      if (!match) return "true";
      const key = current + ":" + match[1];
      if (!numbered.has(key)) numbered.set(key, interactions++);
      const text = match[2] === "id" ? "lesson" + (current + 1) + "-" + value : value;
      return call("LMSSetValue", `cmi.interactions.${numbered.get(key)}.${match[2]}`, text);
    }
    return "true";
  }

  function getValue(element) {
    if (element === "cmi.suspend_data") return lessons[current].suspend;
    if (element === "cmi.interactions._count") return "0";
    if (element === "cmi.student_data.mastery_score") return "";
    return call("LMSGetValue", element);
  }

  // The interface the lessons find: the index itself.
  const between = {
    LMSInitialize: () => {
      current = opening;
      renderLessons();
      return "true";
    },
    LMSFinish: () => {
      report(true);
      return "true";
    },
    LMSGetValue: getValue,
    LMSSetValue: (element, value) => {
      const result = setValue(String(element), value);
      renderLessons();
      return result;
    },
    LMSCommit: () => {
      report(true);
      return "true";
    },
    LMSGetLastError: () => "0",
    LMSGetErrorString: () => "",
    LMSGetDiagnostic: () => "",
  };

  function renderStatus() {
    const line = document.getElementById("course-status");
    line.hidden = !platform;
    if (!platform) return;
    const { raw, status } = courseScore();
    line.textContent = t("Reported to the course: score %1 of 100, %2.", raw, t(status)) + (kept ? " " + kept : "");
  }

  function renderLessons() {
    const list = document.getElementById("lessons");
    list.replaceChildren();
    data.lessons.forEach((lesson, k) => {
      const item = document.createElement("li");
      const open = document.createElement("button");
      open.type = "button";
      open.textContent = lesson.title;
      if (k === opening) open.setAttribute("aria-current", "page");
      open.addEventListener("click", () => show(k));
      item.appendChild(open);
      if (platform && lessons[k].status) {
        const state = document.createElement("span");
        state.className = "lesson-state";
        state.textContent = t(lessons[k].status);
        item.appendChild(state);
      }
      list.appendChild(item);
    });
  }

  function show(k) {
    opening = k;
    if (!platform) current = k;
    const frame = document.getElementById("lesson");
    frame.title = data.lessons[k].title;
    frame.src = data.lessons[k].file;
    renderLessons();
    report(false);
  }

  document.getElementById("title").textContent = data.title;
  if (platform && call("LMSInitialize", "") === "true") {
    interactions = Number(call("LMSGetValue", "cmi.interactions._count")) || 0;
    resume(call("LMSGetValue", "cmi.suspend_data"));
    window.API = between;
    window.addEventListener("pagehide", () => {
      report(true);
      call("LMSFinish", "");
      finished = true;
    });
  } else {
    platform = null;
  }
  renderStatus();
  renderLessons();
  show(current);
})();
