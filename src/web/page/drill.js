// The drill screen: draws the frame the server computed and sends the pupil's keys. Where a thing
// sits is given in twips of the 1024 × 768 form (15 to a pixel), as on the PCs.
const DesignWidth = 15360;
const DesignHeight = 11520;
const HeaderHeight = 2400;
const byId = (id) => document.getElementById(id);

function place(el, left, top, width, height, points) {
  el.style.left = `${(left / DesignWidth) * 100}%`;
  el.style.top = `${(top / DesignHeight) * 100}%`;
  el.style.width = `${(width / DesignWidth) * 100}%`;
  el.style.height = `${(height / DesignHeight) * 100}%`;
  // The stage's em is 1/64 of its width: 16 px on the 1024-pixel form, where a point is 4/3 px.
  if (points) el.style.fontSize = `${points / 12}em`;
}

// Cells 1–11 and their twins in the problem area: left, top, width, height.
const CellPlaces = [null,
  [2160, 3960, 2040, 1440], [2160, 2250, 2040, 1440], [5355, 3960, 2040, 1440], [5355, 2250, 2040, 1440],
  [1080, 5400, 870, 765], [2160, 5400, 2040, 765], [5355, 5400, 2040, 765],
  [8820, 3960, 2040, 1440], [8820, 2250, 2040, 1440], [11790, 3960, 2040, 1440], [11790, 2250, 2040, 1440]];
const TwinPlaces = [null,
  [2160, 5355, 2040, 765], [2160, 810, 2040, 1440], [5355, 5355, 2040, 765], [5355, 810, 2040, 1440],
  [1080, 6210, 870, 765], [2160, 6225, 2040, 765], [5355, 6255, 2040, 765],
  [8820, 5355, 2040, 765], [8820, 810, 2040, 1440], [11790, 5400, 2040, 765], [11790, 810, 2040, 1440]];
// Guide lines: the box between the two cells a multiplication takes, and whether it rises.
const GuidePlaces = [[4200, 2970, 5355, 5782, true], [4200, 2970, 5355, 5782, false],
  [4200, 4680, 5355, 5782, false], [4200, 4680, 5355, 5782, true]];
const MarkerRows = [["Best", "#f0be28"], ["YourBest", "#5096e6"], ["Pass", "#e62828"]];

// The on-screen keys of a touch device: what each sends and shows.
const PadKeys = [
  ["1"], ["2"], ["3"], ["4"], ["5"], ["6"], ["7"], ["8"], ["9"], ["0"],
  ["/"], ["-"], ["."], ["ArrowLeft", "←"], ["ArrowRight", "→"], ["ArrowUp", "↑全部消す"], ["ArrowDown", "↓消す"],
  ["Backspace", "消す"], ["+", "＋"], [" ", "次へ", "pad-accept"],
];

const cells = [];
const twins = [];
const guides = [];
const markers = [];

function build() {
  const header = byId("drill-header");
  const problem = byId("drill-problem");
  const headerPlaces = {
    "drill-title": [120, 60, 2700, 600, 16.8], "drill-pupil": [2940, 60, 3300, 600, 16],
    "drill-level": [6360, 60, 2100, 600, 15], "drill-school": [8580, 60, 4000, 600, 12],
    "drill-minutes": [12700, 60, 2500, 600, 12], "drill-today": [120, 720, 2400, 480, 12],
    "drill-this-level": [2640, 720, 3000, 480, 12], "drill-remaining": [5760, 720, 2200, 480, 14],
    "drill-time-caption": [8100, 720, 1100, 480, 14], "drill-seconds": [9200, 720, 1000, 480, 16],
    "drill-track": [360, 1380, 9000, 600],
  };
  for (const [id, p] of Object.entries(headerPlaces)) place(byId(id), ...p);
  MarkerRows.forEach(([name, colour], row) => {
    const label = document.createElement("p");
    label.className = "marker-label";
    label.textContent = name;
    place(label, 10400, 1140 + row * 400, 1400, 360, 10);
    byId("drill-markers").append(label);
    for (let i = 0; i < 10; i += 1) {
      const m = document.createElement("div");
      m.className = "marker";
      m.style.background = colour;
      m.hidden = true;
      place(m, 11940 + i * 330, 1140 + row * 400 + 45, 270, 270);
      byId("drill-markers").append(m);
      markers.push(m);
    }
  });
  header.style.height = `${(HeaderHeight / DesignHeight) * 100}%`;

  // The problem area's own places are below the header.
  const below = (p) => [p[0], p[1] + HeaderHeight, p[2], p[3]];
  place(byId("drill-instruction"), ...below([1080, 300, 5400, 900]), 26);
  place(byId("drill-equals"), ...below([7605, 3375, 1000, 900]), 36);
  place(byId("drill-hint"), ...below([1080, 7200, 13200, 800]), 22);
  place(byId("drill-prompt"), ...below([8220, 6360, 6300, 800]), 24);
  place(byId("drill-keys"), ...below([1080, 8280, 12000, 600]), 16);
  for (const left of [2160, 5355, 8820, 11790]) {
    const bar = document.createElement("div");
    bar.className = "fraction-bar";
    place(bar, ...below([left, 3790, 2040, 75]));
    problem.append(bar);
  }
  for (let n = 1; n <= 11; n += 1) {
    const cell = document.createElement("p");
    cell.className = "cell";
    cell.id = `cell-${n}`;
    const step = CellPlaces[n][1] === 5400;
    place(cell, ...below(CellPlaces[n]), step ? 22 : 36);
    const twin = document.createElement("p");
    twin.className = "twin";
    twin.id = `twin-${n}`;
    twin.hidden = true;
    place(twin, ...below(TwinPlaces[n]), TwinPlaces[n][3] > 800 ? 30 : 20);
    byId("drill-cells").append(cell, twin);
    cells[n] = cell;
    twins[n] = twin;
  }
  const svg = byId("drill-guides");
  place(svg, 0, HeaderHeight, DesignWidth, DesignHeight - HeaderHeight);
  for (const [left, top, right, bottom, rising] of GuidePlaces) {
    const line = document.createElementNS("http://www.w3.org/2000/svg", "line");
    line.setAttribute("x1", left);
    line.setAttribute("x2", right);
    line.setAttribute("y1", rising ? bottom : top);
    line.setAttribute("y2", rising ? top : bottom);
    line.setAttribute("visibility", "hidden");
    svg.append(line);
    guides.push(line);
  }
  place(byId("drill-overlay"), 0, 0, 7200, 2400, 36);
}

function setText(el, text) {
  if (el.textContent !== text) el.textContent = text;
}

export function renderDrill(f) {
  if (cells.length === 0) build();
  setText(byId("drill-title"), f.title);
  byId("drill-title").style.fontSize = `${f.titleSize / 12}em`;
  setText(byId("drill-pupil"), f.pupil);
  setText(byId("drill-level"), f.level);
  setText(byId("drill-school"), f.school);
  setText(byId("drill-minutes"), f.minutes);
  setText(byId("drill-today"), f.today);
  setText(byId("drill-this-level"), f.thisLevel);
  setText(byId("drill-remaining"), f.remaining);
  setText(byId("drill-seconds"), f.seconds);
  const share = (el, part) => {
    el.hidden = part <= 0;
    el.style.width = `${Math.min(part, 1) * 100}%`;
  };
  share(byId("drill-elapsed"), f.elapsed);
  share(byId("drill-target"), f.target);
  share(byId("drill-lowest"), f.lowest);
  f.markers.forEach((shown, i) => { markers[i].hidden = !shown; });
  f.cells.forEach((c, i) => {
    const cell = cells[i + 1];
    setText(cell, c.text);
    cell.hidden = !c.shown;
    cell.style.background = c.colour;
    cell.style.color = c.digit;
    cell.classList.toggle("cursor", c.cursor);
    setText(twins[i + 1], c.twin);
    twins[i + 1].hidden = !c.twinShown;
  });
  setText(byId("drill-hint"), f.hint);
  byId("drill-hint").hidden = !f.hintShown;
  f.guides.forEach((shown, i) => guides[i].setAttribute("visibility", shown ? "visible" : "hidden"));
  byId("drill-prompt").hidden = !f.promptShown;
  const accept = document.querySelector("#drill-pad .pad-accept");
  if (accept) accept.textContent = f.acceptCaption;
  const overlay = byId("drill-overlay");
  setText(overlay, f.overlay);
  overlay.hidden = f.overlay === "";
  overlay.classList.toggle("time-up", f.overlay === "時間切れ");
}

// The keys the drill takes, by KeyboardEvent.key: the others stay the browser's.
function drillKey(key) {
  return key.length === 1 || ["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "Backspace"].includes(key);
}

export function setUpDrill(send, drillShown) {
  document.addEventListener("keydown", (e) => {
    if (!drillShown() || e.ctrlKey || e.altKey || e.metaKey || e.isComposing || !drillKey(e.key)) return;
    e.preventDefault();
    send({ type: "key", key: e.key });
  });
  const pad = byId("drill-pad");
  for (const [key, caption, cls] of PadKeys) {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = caption || key;
    button.dataset.key = key;
    if (cls) button.className = cls;
    pad.append(button);
  }
  // pointerdown, not click: a child's quick double tap must give two keys, and no zoom.
  pad.addEventListener("pointerdown", (e) => {
    const button = e.target.closest("button");
    if (!button) return;
    e.preventDefault();
    send({ type: "key", key: button.dataset.key });
  });
  const touch = matchMedia("(pointer: coarse)");
  const showPad = () => {
    pad.hidden = !touch.matches;
    document.body.classList.toggle("touch", touch.matches);
  };
  touch.addEventListener("change", showPad);
  showPad();
}
