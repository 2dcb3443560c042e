#!/usr/bin/env bash
# Regenerates the README's screenshots from the current code (headless, software renderer).
#   tools/screenshots.sh [output folder, default docs/screenshots]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshots}
mkdir -p "$out"
tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target herorun -j"$(nproc)" >/dev/null
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
shoot() {  # name, frames, script lines...
  local name=$1 frames=$2; shift 2
  local script; script=$(mktemp)
  printf '%s\n' "$@" > "$script"
  # No full screen ads over the pictures, except where one is the subject (ADS=...).
  build/herorun --headless --frames "$frames" --script "$script" --ads "${ADS:-fill=0}" \
    --report /dev/null
  rm -f "$script"
  echo "$out/$name.png"
}
maxima=("0 set hp float 100" "0 set mana float 200" "0 set kaltor float 10")
# The menu after the consent dialog, with its button group open.
shoot menu 200 "0 set gold float 350" "0 set howtoSeen int 1" "60 tap GDPROkButton" "120 tap ButtonOpen" \
  "190 screenshot $out/menu.png"
# A new player's first menu: once it is in, the how-to comes by itself.
shoot howto 290 "60 tap GDPROkButton" "280 screenshot $out/howto.png"
# A run with a boss on the field: a sturdy hero fires until just before the first boss comes,
# then watches it hop and shoot.
fire=(); for ((f = 30; f < 1650; f += 30)); do fire+=("$f tap Skill1Button"); done
shoot boss 2260 "0 set hintsDone int 1" "0 set hp float 100000" "0 set mana float 200" "0 set kaltor float 10" "1 scene play" \
  "40 drag Joystick -40 0 10" "${fire[@]}" "2250 screenshot $out/boss.png"
# The shop with some gold and a first upgrade bought.
shoot shop 120 "${maxima[@]}" "0 set gold float 640" "0 set countShophp int 1" "0 set hp float 125" \
  "1 scene shop" "110 screenshot $out/shop.png"
# The game-over panel after a short run.
shoot gameover 1500 "0 set hintsDone int 1" "0 set hp float 30" "0 set mana float 200" "0 set kaltor float 10" "0 set best int 20" \
  "0 set gold float 57" "1 scene play" "1490 screenshot $out/gameover.png"
# The very first run teaches one control at a time: the stick, then the fire button once the
# hero has moved, then the shield once it has fired.
shoot hints 150 "${maxima[@]}" "1 scene play" "140 screenshot $out/hints.png"
shoot hints-attack 200 "${maxima[@]}" "1 scene play" "100 drag Joystick 0 40 5" \
  "110 release Joystick" "190 screenshot $out/hints-attack.png"
shoot hints-shield 220 "${maxima[@]}" "1 scene play" "100 drag Joystick 0 40 5" \
  "110 release Joystick" "120 tap Skill1Button" "210 screenshot $out/hints-shield.png"
# The run's pause panel (its corner button; Escape or Back in a browser), then its count-in.
shoot pause 200 "0 set hintsDone int 1" "${maxima[@]}" "1 scene play" "150 tap PauseButton" \
  "190 screenshot $out/pause.png"
shoot countin 240 "0 set hintsDone int 1" "${maxima[@]}" "1 scene play" "150 tap PauseButton" \
  "190 tap PauseResume" "220 screenshot $out/countin.png"
# A full screen ad holds the run still; its close control counts down first.
ADS=fill=1,latency=0.2,close=never shoot ad 190 "${maxima[@]}" "0 set gdprok int 1" \
  "60 scene play" "180 screenshot $out/ad.png"
# The records and the achievements of a player with some runs behind them.
records=("0 set gdprok int 1" "0 set howtoSeen int 1" "0 set gold float 1280" "0 set best int 1342" "0 set bestEnemy int 87"
  "0 set totalEnemy int 912" "0 set bestBossdie int 4" "0 set totalBossdie int 11"
  "0 set bestUFO int 3" "0 set totalUFO int 6" "0 set bestKaltor int 5" "0 set totalKaltor int 38"
  "0 set totalDistance int 8120" "0 set runs int 9" "0 set countShophp int 2"
  "0 set achFirstBoss int 1" "0 set achBosses10 int 1" "0 set achRun500 int 1"
  "0 set achRun1000 int 1" "0 set achUfos5 int 1" "0 set achKaltor3Run int 1")
shoot records 330 "${records[@]}" "160 tap ButtonOpen" "250 tap leaderButton" \
  "320 screenshot $out/records.png"
shoot achievements 360 "${records[@]}" "160 tap ButtonOpen" "250 tap leaderButton" \
  "300 tap AchievementsButton" "350 screenshot $out/achievements.png"
