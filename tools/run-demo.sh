#!/usr/bin/env bash
# Starts the demo. Where there is no /dev/dsp but an OSS emulation is
# installed (padsp from PulseAudio, or aoss from alsa-oss), the demo runs
# through it so that its music is heard.
set -u
demo="$1"
shift
if [[ ! -e /dev/dsp ]]; then
  if command -v padsp >/dev/null 2>&1 && pactl info >/dev/null 2>&1; then
    echo "No /dev/dsp: playing the sound through padsp."
    exec padsp "$demo" "$@"
  elif command -v aoss >/dev/null 2>&1; then
    echo "No /dev/dsp: playing the sound through aoss (alsa-oss)."
    exec aoss "$demo" "$@"
  fi
fi
exec "$demo" "$@"
