// Plays the browser build in Debian's Chromium (headless, WebGL 2 on its software renderer)
// and checks what a player would meet:
//   portrait 720x1280 with touch: the game starts without a console error, the built-in player
//     (?autopilot=1) serves customers and buys unlockers with every store check holding, the
//     screenshot shows the store, the host's messages reach "YaGames", a hidden page saves;
//   the reload continues the saved game, a touch drag moves the player, and a damaged save
//     file gives way to its backup;
//   landscape 1280x720: starts cleanly, shows the store, an arrow key moves the player, and a
//     resize (and pixel ratio 2) reaches the canvas.
// It also records the page's download size (plain and gzip-compressed) and the time from
// navigation to the first frame. Ends with "N passed, N failed" and a non-zero exit on failure.
//
// Usage: node browser_test.js PAGE_DIR [--out DIR] [--game-seconds N] [--figures FILE]
//        node browser_test.js PAGE_DIR --bench-seconds N [--figures FILE]
//          only the figures: the fully expanded store (?expanded=1) at 1280x720 in real time
//          for N seconds once it stands; the frame times inside the game (step + draw, the
//          summary's frame_ms) and between the browser's animation frames, the download size
//          and the time to the first frame; before that, while the store expands (every stage
//          opening, the navigation rebuilt each time), the page's worst animation frame.
"use strict";
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const zlib = require("zlib");
const puppeteer = require("puppeteer-core");
const { decodePng, colourStats } = require("./png");

const argv = process.argv.slice(2);
function option(name, fallback) {
  const i = argv.indexOf(name);
  return i >= 0 && i + 1 < argv.length ? argv[i + 1] : fallback;
}
const pageDir = path.resolve(argv[0] || "build/web");
const outDir = path.resolve(option("--out", path.join(os.tmpdir(), "shopvale-web-test")));
const gameSeconds = Number(option("--game-seconds", "150"));
const benchSeconds = Number(option("--bench-seconds", "0"));
const figuresPath = option("--figures", "");
const chromium = process.env.CHROMIUM || "/usr/bin/chromium";
fs.mkdirSync(outDir, { recursive: true });

let passed = 0, failed = 0;
function check(name, ok, detail) {
  if (ok) ++passed; else ++failed;
  console.log((ok ? "PASS " : "FAIL ") + name + (detail ? " (" + detail + ")" : ""));
  return ok;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// --- a static server on 127.0.0.1 that counts what the page downloads ------------------------
const served = new Map();  // path -> bytes
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".data": "application/octet-stream" };
function startServer() {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
    const file = path.join(pageDir, name);
    if (!file.startsWith(pageDir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    const body = fs.readFileSync(file);
    served.set(name, body.length);
    res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream",
                         "Cache-Control": "no-store" });
    res.end(body);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

function downloadSizes() {
  let plain = 0, gzip = 0;
  for (const name of served.keys()) {
    const body = fs.readFileSync(path.join(pageDir, name));
    plain += body.length;
    gzip += zlib.gzipSync(body, { level: 6 }).length;  // what a web server's gzip would send
  }
  return { files: [...served.keys()].sort(), bytes: plain, gzip_bytes: gzip };
}

// --- one page of the game ------------------------------------------------------------------
async function openGame(browser, url, viewport, beforeLoad) {
  const page = await browser.newPage();
  if (beforeLoad) await beforeLoad(page);
  const errors = [], logs = [];
  page.on("console", (m) => {
    logs.push(m.text());
    if (process.env.SHOPVALE_WEB_TEST_VERBOSE) console.log("  console." + m.type() + ": " + m.text());
    if (m.type() === "error") errors.push(m.text());
  });
  page.on("pageerror", (e) => errors.push("page error: " + e.message));
  page.on("requestfailed", (r) => errors.push("request failed: " + r.url()));
  await page.setViewport(viewport);
  const start = Date.now();
  await page.goto(url, { waitUntil: "load", timeout: 60000 });
  let firstFrameMs = null;
  try {
    await page.waitForFunction("window.shopvaleFirstFrameMs !== undefined", { timeout: 90000, polling: 100 });
    firstFrameMs = await page.evaluate(() => window.shopvaleFirstFrameMs);
  } catch (e) {
    errors.push("no frame within 90 s of " + (Date.now() - start) + " ms");
  }
  await sleep(2000);  // a few frames of play: errors at start show up here
  return { page, errors, logs, firstFrameMs };
}

const summary = (page) => page.evaluate(() => window.shopvaleSummary());

async function waitForGameSeconds(page, seconds, wallLimitMs) {
  const until = Date.now() + wallLimitMs;
  let s = await summary(page);
  while (s && s.game_seconds < seconds && Date.now() < until) {
    await sleep(2000);
    s = await summary(page);
  }
  return s;
}

async function screenshotCheck(page, name) {
  const file = path.join(outDir, name + ".png");
  await page.screenshot({ path: file });
  const stats = colourStats(decodePng(fs.readFileSync(file)));
  check(name + ": the screenshot shows the store", stats.colours >= 12 && stats.largestShare < 0.5,
        stats.colours + " colours, the most common covers " + Math.round(stats.largestShare * 100) +
        "%; " + file);
}

// A page hidden (the player switches away) pauses the game and stores the save; shown again it
// plays on. The real listeners hear it, as from the browser.
async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, "visibilityState", { value: h ? "hidden" : "visible", configurable: true });
    Object.defineProperty(document, "hidden", { value: h, configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
  if (hidden) await page.waitForFunction("Module.storageIdle()", { timeout: 10000, polling: 50 });
}

async function dragPlayer(page, from, to) {
  await page.touchscreen.touchStart(from.x, from.y);
  for (let i = 1; i <= 10; ++i) {
    await page.touchscreen.touchMove(from.x + ((to.x - from.x) * i) / 10, from.y + ((to.y - from.y) * i) / 10);
    await sleep(30);
  }
  await sleep(2500);  // hold the stick: the player walks
  await page.touchscreen.touchEnd();
}

async function main() {
  const server = await startServer();
  const base = "http://127.0.0.1:" + server.address().port + "/";
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "shopvale-chromium-"));
  const args = ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--no-first-run", "--no-default-browser-check", "--user-data-dir=" + profile];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");  // root has no sandbox
  const browser = await puppeteer.launch({ executablePath: chromium, headless: "new", args,
                                           ignoreDefaultArgs: ["--headless"], protocolTimeout: 120000 });
  const figures = {};
  try {
    if (benchSeconds > 0) await bench(browser, base, figures);
    else await playTests(browser, base, figures);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  if (figuresPath) fs.writeFileSync(figuresPath, JSON.stringify(figures, null, 2) + "\n");
  console.log("web-figures: " + JSON.stringify(figures));
}

async function playTests(browser, base, figures) {
  const portrait = { width: 720, height: 1280, isMobile: true, hasTouch: true, deviceScaleFactor: 1 };
  const landscape = { width: 1280, height: 720, deviceScaleFactor: 1 };

  // 1. Portrait, the built-in player, from a fresh profile (a new game).
  const started = Date.now();
  let game = await openGame(browser, base + "?autopilot=1&seed=1&fast=1", portrait);
  check("portrait: the game starts with no console error", game.errors.length === 0 && game.firstFrameMs !== null,
        game.errors.slice(0, 3).join(" | "));
  figures.first_frame_ms = game.firstFrameMs;
  const canvas = await game.page.evaluate(() => {
    const c = document.getElementById("canvas");
    return { width: c.width, height: c.height, css: c.clientWidth + "x" + c.clientHeight };
  });
  check("portrait: the canvas fills the window", canvas.width === 720 && canvas.height === 1280,
        canvas.width + "x" + canvas.height + " pixels, " + canvas.css + " CSS");

  const played = await waitForGameSeconds(game.page, gameSeconds, 300000);
  const wall = (Date.now() - started) / 1000;
  console.log("  autopilot: " + (played ? played.game_seconds.toFixed(0) : "?") + " game seconds in " +
              wall.toFixed(0) + " s, " + (played ? played.frames + " frames, frame ms p50 " +
              played.frame_ms.p50.toFixed(1) + " p99 " + played.frame_ms.p99.toFixed(1) + " max " +
              played.frame_ms.max.toFixed(1) : "no summary"));
  check("autopilot: played the time asked for", played && played.game_seconds >= gameSeconds,
        played && played.game_seconds.toFixed(1) + " game seconds");
  check("autopilot: customers were served", played && played.customers_served > 0,
        played && played.customers_served + " served");
  check("autopilot: unlockers were bought", played && played.unlockers_unlocked > 0 &&
        played.autopilot && played.autopilot.unlockers_paid > 0,
        played && played.unlockers_unlocked + "/" + played.unlockers_total + " unlocked");
  const violations = played && played.invariants ? played.invariants.violations : ["no summary"];
  check("autopilot: no store check broke", violations.length === 0, violations.slice(0, 3).join(" | "));
  check("portrait: no console error while playing", game.errors.length === 0, game.errors.slice(0, 3).join(" | "));
  await screenshotCheck(game.page, "portrait");

  const delivered = await game.page.evaluate(() => [
    window.shopvaleHostMessage("InterstitialOpened"), window.shopvaleHostMessage("InterstitialClosedSuccess"),
    window.shopvaleHostMessage("NoSuchMessage")]);
  check("host messages reach YaGames by name", delivered[0] === "delivered" && delivered[1] === "delivered" &&
        delivered[2] === "unknown message", delivered.join(", "));

  // 2. The page is hidden (the save goes to IndexedDB), then reloaded.
  await setHidden(game.page, true);
  const saved = await summary(game.page);
  await game.page.close();
  game = await openGame(browser, base + "?seed=1", portrait);
  const restored = await summary(game.page);
  check("reload: the game continues the save",
        restored && saved && restored.unlockers_unlocked === saved.unlockers_unlocked &&
        Math.abs(restored.balance - saved.balance) <= Math.max(1, Math.abs(saved.balance) * 0.02),
        restored && saved && "balance " + saved.balance.toFixed(0) + " -> " + restored.balance.toFixed(0) +
        ", unlocked " + saved.unlockers_unlocked + " -> " + restored.unlockers_unlocked);
  check("reload: no console error", game.errors.length === 0, game.errors.slice(0, 3).join(" | "));

  // 3. A touch drag on the floor moves the player, as the floating stick does (the drag
  // starts right of the middle, clear of the buttons along the bottom).
  await screenshotCheck(game.page, "reloaded");
  const before = (await summary(game.page)).player_position;
  await dragPlayer(game.page, { x: 540, y: 800 }, { x: 540, y: 660 });
  const after = (await summary(game.page)).player_position;
  const moved = before && after ? Math.hypot(after.x - before.x, after.z - before.z) : 0;
  check("touch: a drag moves the player", moved > 0.5, moved.toFixed(2) + " m");

  // 4. A damaged save file: the game goes on from the backup, as on a desktop.
  await setHidden(game.page, true);
  await game.page.evaluate(() => {
    Module.FS.writeFile("/home/web_user/.local/share/shopvale/SaveFile.es3", "{ not a save");
    Module.flushStorage();
  });
  await game.page.waitForFunction("Module.storageIdle()", { timeout: 10000, polling: 50 });
  await game.page.close();
  game = await openGame(browser, base + "?seed=1", portrait);
  const fromBackup = await summary(game.page);
  check("damaged save: the game goes on from the backup",
        game.logs.some((l) => l.includes("SaveFile.es3 backup: restored")) && fromBackup &&
        fromBackup.unlockers_unlocked > 0 && game.errors.length === 0,
        (fromBackup ? fromBackup.unlockers_unlocked + " unlocked; " : "") +
        (game.logs.find((l) => l.includes("SaveFile.es3")) || "nothing about the save") +
        (game.errors.length ? "; " + game.errors[0] : ""));
  await game.page.close();

  // 5. Landscape, the same saved game.
  game = await openGame(browser, base, landscape);
  check("landscape: the game starts with no console error", game.errors.length === 0 && game.firstFrameMs !== null,
        game.errors.slice(0, 3).join(" | "));
  await screenshotCheck(game.page, "landscape");

  // 6. On a desktop the mouse and the keyboard move the player (the touch drag walked it up
  // the screen, so these walk it sideways and back down).
  const atMouse = (await summary(game.page)).player_position;
  await game.page.mouse.move(900, 300);
  await game.page.mouse.down();
  for (let i = 1; i <= 10; ++i) {
    await game.page.mouse.move(900 - 12 * i, 300);
    await sleep(30);
  }
  await sleep(2000);
  await game.page.mouse.up();
  const afterMouse = (await summary(game.page)).player_position;
  const dragged = atMouse && afterMouse ? Math.hypot(afterMouse.x - atMouse.x, afterMouse.z - atMouse.z) : 0;
  check("mouse: a drag moves the player", dragged > 0.5, dragged.toFixed(2) + " m");
  const atKey = (await summary(game.page)).player_position;
  await game.page.keyboard.down("ArrowDown");
  await sleep(2500);
  await game.page.keyboard.up("ArrowDown");
  const afterKey = (await summary(game.page)).player_position;
  const walked = atKey && afterKey ? Math.hypot(afterKey.x - atKey.x, afterKey.z - atKey.z) : 0;
  check("keyboard: an arrow key moves the player", walked > 0.5, walked.toFixed(2) + " m");

  // 7. Turning the screen (a resize) and a sharper screen (pixel ratio 2) reach the canvas.
  await game.page.setViewport({ width: 600, height: 900, deviceScaleFactor: 2 });
  await sleep(1500);
  const turned = await game.page.evaluate(() => {
    const c = document.getElementById("canvas");
    return { width: c.width, height: c.height, frames: window.shopvaleSummary().frames };
  });
  await sleep(500);
  const framesLater = (await summary(game.page)).frames;
  check("resize: the canvas follows the window and its pixel ratio",
        turned.width === 1200 && turned.height === 1800 && framesLater > turned.frames,
        turned.width + "x" + turned.height + " pixels for 600x900 at ratio 2");
  await game.page.close();

  const sizes = downloadSizes();
  Object.assign(figures, sizes);
  console.log("  download: " + (sizes.bytes / 1048576).toFixed(2) + " MB, gzip " +
              (sizes.gzip_bytes / 1048576).toFixed(2) + " MB (" + sizes.files.join(", ") + ")");
  console.log("  navigation to first frame: " + (figures.first_frame_ms === null ? "none" : Math.round(figures.first_frame_ms) + " ms"));
  check("download: at most 12 MB gzip-compressed", sizes.gzip_bytes <= 12 * 1048576,
        (sizes.gzip_bytes / 1048576).toFixed(2) + " MB");
}

// The fully expanded store (?expanded=1: every stage open, the full crowd), timed once it
// stands.
async function bench(browser, base, figures) {
  const game = await openGame(browser, base + "?expanded=1&seed=7", { width: 1280, height: 720, deviceScaleFactor: 1 },
                              recordFramesFromTheFirst);
  check("bench: the game starts with no console error", game.errors.length === 0 && game.firstFrameMs !== null,
        game.errors.slice(0, 3).join(" | "));
  figures.first_frame_ms = game.firstFrameMs;
  const until = Date.now() + 300000;
  let s = await summary(game.page);
  while (!(s && s.expanded_store && s.expanded_store.expanded) && Date.now() < until) {
    await sleep(2000);
    s = await summary(game.page);
  }
  figures.expanded_store = s && s.expanded_store;
  figures.expanding_animation_frame_ms = await game.page.evaluate(() => window.shopvaleExpandingFrames());
  check("bench: the store expanded", s && s.expanded_store && s.expanded_store.expanded,
        s && s.expanded_store && s.expanded_store.stages_open + "/" + s.expanded_store.stages_total + " stages");
  figures.animation_frame_ms = await measureFrames(game.page, benchSeconds);
  const timed = await summary(game.page);
  figures.frame_ms = timed && timed.frame_ms;
  figures.game_seconds = timed && timed.game_seconds;
  figures.frames = timed && timed.frames;
  await game.page.close();
  Object.assign(figures, downloadSizes());
}

// Records the page's animation frames from the game's first frame on, until asked for their
// figures (the expansion's: the store opens its stages in fast steps, each frame drawn).
async function recordFramesFromTheFirst(page) {
  await page.evaluateOnNewDocument(() => {
    const times = [];
    let last = null, recording = true;
    function frame(now) {
      if (window.shopvaleFirstFrameMs !== undefined) {
        if (last !== null) times.push(now - last);
        last = now;
      }
      if (recording) requestAnimationFrame(frame);
    }
    requestAnimationFrame(frame);
    window.shopvaleExpandingFrames = () => {
      recording = false;
      const sorted = times.slice().sort((a, b) => a - b);
      const at = (p) => sorted[Math.min(sorted.length - 1, Math.round((p / 100) * (sorted.length - 1)))];
      return { frames: sorted.length, p50: at(50), p99: at(99), max: sorted[sorted.length - 1],
               over_50_ms: sorted.filter((t) => t > 50).length };
    };
  });
}

// The frame times of the page for `seconds` of wall time, from the browser's animation frames.
async function measureFrames(page, seconds) {
  return page.evaluate((ms) => new Promise((resolve) => {
    const times = [];
    let last = performance.now();
    const end = last + ms;
    function frame(now) {
      times.push(now - last);
      last = now;
      if (now < end) requestAnimationFrame(frame);
      else {
        times.sort((a, b) => a - b);
        const at = (p) => times[Math.min(times.length - 1, Math.round((p / 100) * (times.length - 1)))];
        resolve({ frames: times.length, p50: at(50), p99: at(99) });
      }
    }
    requestAnimationFrame(frame);
  }), seconds * 1000);
}

main().then(
  () => {
    console.log(passed + " passed, " + failed + " failed");
    process.exit(failed === 0 ? 0 : 1);
  },
  (e) => {
    console.log("FAIL the browser test stopped: " + (e && e.stack ? e.stack : e));
    console.log(passed + " passed, " + (failed + 1) + " failed");
    process.exit(1);
  });
