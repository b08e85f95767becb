// The page around the game: the loading bar, the WebGL 2 check, sound on the first touch or
// key, and what the page offers other scripts (a hosting portal, the browser test):
//   shopvaleHostMessage(message, payload)  a message to the game's "YaGames" object by name
//   shopvaleSummary()                      the run's summary object (the --summary fields)
//   shopvaleFirstFrameMs                   milliseconds from navigation to the first frame
"use strict";
(function () {
  var cover = document.getElementById("cover");
  var fill = document.getElementById("fill");
  var status = document.getElementById("status");
  var canvas = document.getElementById("canvas");

  function fail(message) {
    cover.classList.add("failed");
    cover.style.display = "flex";
    status.textContent = message;
  }

  // Without WebGL 2 nothing can be drawn: say so instead of loading 10 MB for nothing.
  var probe = document.createElement("canvas").getContext("webgl2");
  if (!probe) {
    fail("Shopvale needs WebGL 2, which this browser does not offer (or has turned off). " +
         "Please try a current Chrome, Firefox, Edge or Safari.");
    console.warn("Shopvale: WebGL 2 is not available");
    return;
  }

  // Browsers start sound only after the player touches the page or presses a key.
  function startSound() {
    var sdl = window.Module && window.Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === "suspended") sdl.audioContext.resume();
  }
  ["pointerdown", "touchend", "keydown"].forEach(function (type) {
    window.addEventListener(type, startSound, { capture: true, passive: true });
  });

  window.Module = {
    canvas: canvas,
    setStatus: function (text) {
      // emscripten reports "Downloading data... (done/total)" while the game's data loads.
      var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || "");
      if (m) {
        fill.style.width = Math.min(100, (100 * Number(m[1])) / Math.max(1, Number(m[2]))) + "%";
        status.textContent = "Loading the store… " + Math.round(Number(m[2]) / 1048576) + " MB";
      } else if (text) {
        status.textContent = text.replace(/\.\.\./g, "…");
      }
    },
    onFirstFrame: function () {
      window.shopvaleFirstFrameMs = performance.now();
      cover.style.display = "none";
      canvas.focus();
      console.log("Shopvale: first frame after " + Math.round(window.shopvaleFirstFrameMs) + " ms");
    },
    onAbort: function (what) {
      fail("Shopvale stopped: " + what + ". Reloading the page starts it again; the last save is kept.");
    },
  };

  canvas.addEventListener("webglcontextlost", function (e) {
    e.preventDefault();
    fail("The graphics were lost (WebGL context lost). Reload the page to go on; the last save is kept.");
  });

  window.shopvaleHostMessage = function (message, payload) {
    if (!window.Module.calledRun) return "not started";
    var results = ["delivered", "bad name", "bad payload", "unknown object", "unknown message"];
    var code = window.Module.ccall("shopvale_send_host_message", "number",
      ["string", "string", "string"], ["YaGames", String(message), payload == null ? "" : String(payload)]);
    return results[code] || "unknown";
  };

  window.shopvaleSummary = function () {
    if (!window.Module.calledRun) return null;
    return JSON.parse(window.Module.UTF8ToString(window.Module._shopvale_summary()));
  };

  var script = document.createElement("script");
  script.src = "shopvale.js";
  script.onerror = function () { fail("The game could not be downloaded. Check the connection and reload."); };
  document.body.appendChild(script);
})();
