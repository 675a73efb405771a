// SPDX-License-Identifier: GPL-3.0-or-later
/* The sound button, first of the top bar's tools: a speaker with waves while the interface sounds are on, with a
   cross while they are off. A click flips and stores the setting and, turning them on, rings the bell as a sample. */
(function () {
  if (!__qxOnce("__qxSoundButton")) return;

  var SVG = "http://www.w3.org/2000/svg";
  var SPEAKER = "M4 9.5h3.2L12 5.6v12.8l-4.8-3.9H4z";
  var WAVES = ["M15.4 9.2a4 4 0 0 1 0 5.6", "M17.8 6.8a7.4 7.4 0 0 1 0 10.4"];
  var CROSS = ["M15.5 9.5l5 5", "M20.5 9.5l-5 5"];

  function isOn() {
    return window.qxSound ? qxSound.isOn() : __qxStore.get("tolvar_sound", "on") !== "off";
  }

  function icon(on) {
    var svg = document.createElementNS(SVG, "svg");
    svg.setAttribute("viewBox", "0 0 24 24");
    svg.setAttribute("width", "22");
    svg.setAttribute("height", "22");
    svg.setAttribute("aria-hidden", "true");
    svg.setAttribute("focusable", "false");
    var body = document.createElementNS(SVG, "path");
    body.setAttribute("d", SPEAKER);
    body.setAttribute("fill", "currentColor");
    svg.appendChild(body);
    (on ? WAVES : CROSS).forEach(function (d) {
      var line = document.createElementNS(SVG, "path");
      line.setAttribute("d", d);
      line.setAttribute("fill", "none");
      line.setAttribute("stroke", "currentColor");
      line.setAttribute("stroke-width", "1.8");
      line.setAttribute("stroke-linecap", "round");
      svg.appendChild(line);
    });
    return svg;
  }

  function show(button) {
    var on = isOn();
    button.setAttribute("aria-label", on ? "Sound on" : "Sound off");
    button.replaceChildren(icon(on));
  }

  function onClick(e) {
    e.stopPropagation();
    var on = !isOn();
    __qxStore.set("tolvar_sound", on ? "on" : "off");
    show(e.currentTarget);
    if (window.qxSound) {
      qxSound.wake();
      if (on) qxSound.play("openBook");
    }
  }

  function insert() {
    var group = document.querySelector(".lib-topbar-actions");
    if (!group || document.getElementById("qx-snd-btn")) return;
    var button = document.createElement("button");
    button.type = "button";
    button.id = "qx-snd-btn";
    button.className = "lib-tool";
    button.title = "Sound";
    button.addEventListener("click", onClick);
    show(button);
    group.insertBefore(button, group.firstChild);
  }

  function start() {
    insert();
    setTimeout(insert, 800);
    setTimeout(insert, 2500);
  }
  __qxOnBoot("intro/sound-button", start);
})();
