// The pupil's page: it shows the frames the server computes and sends what the pupil does. It
// decides nothing of the drill itself.
import { renderDrill, setUpDrill } from "./drill.js";
import { playSound, setUpSounds } from "./sounds.js";

const byId = (id) => document.getElementById(id);
let socket = null;
let session = sessionStorage.getItem("zome2-session") || "";
let retry = 0;
let shown = "";
let endFocus = 0;

function send(message) {
  if (socket && socket.readyState === WebSocket.OPEN) socket.send(JSON.stringify(message));
}

// Each element's text, by id.
function setTexts(texts) {
  for (const [id, text] of Object.entries(texts)) byId(id).textContent = text;
}

function renderNames(f) {
  setTexts({ "names-title": f.title, "names-chosen": f.chosenName });
  byId("names-ok").hidden = !f.okShown;
  for (const radio of document.querySelectorAll('input[name="totals"]')) radio.checked = Number(radio.value) === f.totals;
  const grade = byId("names-grade");
  fillSelect(grade, f.gradeChoices.map((g) => ({ text: g, value: g })));
  grade.value = f.gradeText;
  renderOptions(byId("names-list"), f.rows, (index) => index === f.currentRow);
}

// One child of `container` per item, made by `build`. A child whose item is unchanged stays the
// same element: a click or tap whose press came before a frame must end on the element it began
// on, or the browser drops it (a double click on a name, a tap on an option or a start button).
function keepChildren(container, items, build) {
  const children = [...container.children];
  items.forEach((item, index) => {
    const key = JSON.stringify(item);
    const old = children[index];
    if (old && old.dataset.key === key) return;
    const made = build(item, index);
    made.dataset.key = key;
    if (old) old.replaceWith(made);
    else container.append(made);
  });
  for (const extra of children.slice(items.length)) extra.remove();
}

// A list box's rows, each with its index, and which of them are chosen.
function renderOptions(list, texts, chosen) {
  keepChildren(list, texts, (text, index) => {
    const li = document.createElement("li");
    li.textContent = text;
    li.setAttribute("role", "option");
    li.dataset.index = String(index);
    return li;
  });
  [...list.children].forEach((li, index) => li.setAttribute("aria-selected", String(chosen(index))));
}

function fillSelect(select, choices) {
  const same = select.options.length === choices.length
    && choices.every((c, i) => select.options[i].value === c.value && select.options[i].text === c.text);
  if (!same) select.replaceChildren(...choices.map((c) => new Option(c.text, c.value)));
}

function column(c) {
  const box = document.createElement("section");
  box.className = "level";
  const add = (tag, cls, text) => {
    const el = document.createElement(tag);
    el.className = cls;
    el.textContent = text;
    box.append(el);
    return el;
  };
  add("p", "level-number", c.number);
  add("p", "level-name", c.name).title = c.name;
  if (c.barred) {
    add("p", "level-mark", c.mark);
  } else {
    const start = add("button", "level-start", c.start);
    start.type = "button";
    start.disabled = !c.startEnabled;
    start.dataset.level = String(c.level);
  }
  if (c.resultsShown) {
    add("p", "level-header", c.todayHeader);
    add("p", "level-totals", c.todayTotals);
    add("p", "level-header", c.allTimeHeader);
    add("p", "level-totals", c.allTimeTotals);
    add("p", "level-window", c.judgeWindow);
    add("p", "level-targets", c.targets);
  }
  if (c.listShown) {
    const list = document.createElement("ul");
    list.className = "level-list";
    list.replaceChildren(...c.rows.map((text) => {
      const li = document.createElement("li");
      li.textContent = text;
      return li;
    }));
    box.append(list);
  }
  return box;
}

function renderMenu(f) {
  setTexts({
    "menu-title": f.title, "menu-pupil": f.pupil, "menu-school": f.school, "menu-minutes": f.minutes,
    "menu-today": f.todayTotal, "menu-view-heading": f.viewHeading,
  });
  for (const radio of document.querySelectorAll('input[name="display"]')) radio.checked = Number(radio.value) === f.display;
  const orders = byId("menu-orders");
  orders.disabled = !f.ordersEnabled;
  keepChildren(orders, f.orders.map((o) => ({ text: o.text, view: o.view })), (o) => {
    const label = document.createElement("label");
    const input = document.createElement("input");
    input.type = "radio";
    input.name = "order";
    input.value = String(o.view);
    label.append(input, o.text);
    return label;
  });
  orders.querySelectorAll("input").forEach((input, index) => { input.checked = f.orders[index].checked; });
  const period = byId("menu-period");
  fillSelect(period, f.periods.map((p) => ({ text: p.text, value: String(p.period) })));
  period.value = String(f.period);
  period.hidden = !f.periodShown;
  const grade = byId("menu-grade");
  fillSelect(grade, f.gradeChoices.map((g) => ({ text: g, value: g })));
  grade.value = f.gradeText;
  byId("menu-back").disabled = !f.backEnabled;
  keepChildren(byId("menu-columns"), f.columns, column);
  byId("menu-graph").hidden = !f.graphButton;
  renderGraph(f.graph);
}

function renderGraph(g) {
  byId("graph").hidden = !g.open;
  if (!g.open) return;
  const picture = byId("graph-picture");
  if (picture.getAttribute("src") !== g.picture) picture.setAttribute("src", g.picture);
  renderOptions(byId("graph-levels"), g.levels, (index) => g.chosen.includes(index));
  // The picture's tables as text, for screen readers and for copying.
  byId("graph-tables").replaceChildren(...g.tables.map((lines) => {
    const pre = document.createElement("pre");
    pre.className = "graph-table";
    pre.textContent = lines.join("\n");
    return pre;
  }));
}

function renderEnd(f) {
  const line = (id, text) => {
    const el = byId(id);
    el.textContent = text;
    el.hidden = text === "";
  };
  setTexts({
    "end-title": f.title, "end-level": f.level, "end-pupil": f.pupil, "end-time": f.time, "end-points": f.points,
    "end-today-total": f.todayTotal, "end-today-level": f.todayLevel,
  });
  line("end-note", f.note);
  line("end-message", f.message);
  line("end-pass", f.passLine);
  line("end-final", f.finalPicture);
  const menu = byId("end-menu");
  menu.hidden = !f.menuShown;
  menu.disabled = !f.menuEnabled;
  byId("end-retry").hidden = !f.retryShown;
  byId("end-retry").disabled = !f.menuEnabled;
  if (f.focus !== endFocus) {
    endFocus = f.focus;
    menu.focus();
  }
}

function render(f) {
  if (f.session) {
    session = f.session;
    sessionStorage.setItem("zome2-session", session);
  }
  for (const screen of ["names", "menu", "drill", "end"]) byId(screen).hidden = f.screen !== screen;
  if (f.screen !== shown) byId("notice").hidden = true;
  shown = f.screen;
  if (f.screen === "names") renderNames(f);
  else if (f.screen === "menu") renderMenu(f);
  else if (f.screen === "drill") renderDrill(f);
  else if (f.screen === "end") renderEnd(f);
}

function connect() {
  const scheme = location.protocol === "https:" ? "wss:" : "ws:";
  socket = new WebSocket(`${scheme}//${location.host}/`);
  socket.addEventListener("open", () => {
    retry = 0;
    byId("connection").hidden = true;
    send({ type: "hello", session });
  });
  socket.addEventListener("message", (event) => {
    const message = JSON.parse(event.data);
    if (message.type === "frame") render(message);
    else if (message.type === "sound") playSound(message.url);
    else if (message.type === "notice") {
      const notice = byId("notice");
      notice.textContent = message.text;
      notice.hidden = false;
    }
  });
  socket.addEventListener("close", () => {
    byId("connection").hidden = false;
    retry = Math.min(retry + 1, 5);
    setTimeout(connect, retry * 1000);
  });
}

byId("notice").addEventListener("click", () => { byId("notice").hidden = true; });
byId("names-ok").addEventListener("click", () => send({ type: "signIn" }));
byId("names-grade").addEventListener("change", (e) => send({ type: "grade", text: e.target.value }));
for (const radio of document.querySelectorAll('input[name="totals"]')) {
  radio.addEventListener("change", () => send({ type: "totals", value: Number(radio.value) }));
}
byId("names-list").addEventListener("click", (e) => {
  const li = e.target.closest("li");
  if (li) send({ type: "row", index: Number(li.dataset.index), double: false });
});
byId("names-list").addEventListener("dblclick", (e) => {
  const li = e.target.closest("li");
  if (li) send({ type: "row", index: Number(li.dataset.index), double: true });
});
byId("menu-display").addEventListener("change", (e) => send({ type: "display", value: Number(e.target.value) }));
byId("menu-orders").addEventListener("change", (e) => send({ type: "view", value: Number(e.target.value) }));
byId("menu-period").addEventListener("change", (e) => send({ type: "period", value: Number(e.target.value) }));
byId("menu-grade").addEventListener("change", (e) => send({ type: "grade", text: e.target.value }));
byId("menu-back").addEventListener("click", () => send({ type: "back" }));
byId("menu-columns").addEventListener("click", (e) => {
  const start = e.target.closest("button.level-start");
  if (start) send({ type: "start", level: Number(start.dataset.level) });
});
byId("menu-graph").addEventListener("click", () => send({ type: "graph", value: 1 }));
byId("graph-close").addEventListener("click", () => send({ type: "graph", value: 0 }));
byId("graph-levels").addEventListener("click", (e) => {
  const li = e.target.closest("li");
  if (li) send({ type: "graphLevel", value: Number(li.dataset.index) });
});
byId("end-menu").addEventListener("click", () => send({ type: "menu" }));
byId("end-retry").addEventListener("click", () => send({ type: "retry" }));
setUpDrill(send, () => shown === "drill");
setUpSounds();
connect();
