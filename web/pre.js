// Runs inside the game's module before it starts (linked with --pre-js): the saves in
// IndexedDB, the command line from the page's address, and the console.
var Module = typeof Module !== "undefined" ? Module : {};

(function () {
  // The game keeps its files in its data directory, as on a desktop ($HOME/.local/share/...);
  // here that directory is IndexedDB, through emscripten's IDBFS, so the same file names,
  // format, backup and damaged-file handling apply.
  var dataDir = "/home/web_user/.local/share/shopvale";

  // One copy to IndexedDB at a time: a request during a copy runs once the copy is done, so
  // the stored files are always those of one finished save, never half of two.
  var copying = false;
  var again = false;
  function flushStorage() {
    if (copying) {
      again = true;
      return;
    }
    copying = true;
    again = false;
    FS.syncfs(false, function (error) {
      copying = false;
      if (error) console.error("Saves could not be stored in IndexedDB: " + error);
      if (again) flushStorage();
    });
  }
  Module["flushStorage"] = flushStorage;
  // True when every file written so far is in IndexedDB (the browser test waits for it).
  Module["storageIdle"] = function () {
    return !copying && !again;
  };

  Module["preRun"] = (Module["preRun"] || []).concat(function () {
    FS.mkdirTree(dataDir);
    FS.mount(IDBFS, {}, dataDir);
    addRunDependency("shopvale-saves");
    FS.syncfs(true, function (error) {
      if (error) console.warn("Saves could not be read from IndexedDB (" + error + "); starting afresh");
      removeRunDependency("shopvale-saves");
    });
  });

  // Closing or hiding the tab stores what was written last.
  if (typeof document !== "undefined") {
    // The game pauses and saves at once (a hidden page gets no more frames), then the files
    // go to IndexedDB.
    document.addEventListener("visibilitychange", function () {
      if (!runtimeInitialized) return;
      var hidden = document.visibilityState === "hidden";
      Module["_shopvale_page_visibility"](hidden ? 1 : 0);
      if (hidden) flushStorage();
    });
    window.addEventListener("pagehide", function () {
      if (runtimeInitialized) flushStorage();
    });
  }

  // The address is the command line: ?autopilot=1&seed=7&fast=1 (&expanded=1: every stage
  // open and the full crowd, for measuring).
  if (!Module["arguments"] && typeof location !== "undefined") {
    var args = [];
    var query = new URLSearchParams(location.search);
    if (query.get("autopilot") === "1") args.push("--autopilot");
    if (query.get("fast") === "1") args.push("--fast");
    if (query.get("expanded") === "1") args.push("--expanded-store");
    var seed = query.get("seed");
    if (seed !== null) {
      if (/^[0-9]{1,19}$/.test(seed)) args.push("--seed", seed);
      else console.warn("Ignoring seed=" + seed + ": not a whole number");
    }
    Module["arguments"] = args;
  }

  // The game's log goes to the console at its own level, without terminal colours.
  function toConsole(text) {
    var line = String(text).replace(/\x1b\[[0-9;]*m/g, "");
    if (/\] \[(error|critical)\] /.test(line)) console.error(line);
    else if (/\] \[warning\] /.test(line)) console.warn(line);
    else console.log(line);
  }
  if (!Module["print"]) Module["print"] = toConsole;
  if (!Module["printErr"]) Module["printErr"] = toConsole;
})();
