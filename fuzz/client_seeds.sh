#!/bin/sh
# Writes the seeds other tools make into corpus/ (committed, a few hundred bytes to a few KB
# each): sigrok-cli's sessions and CSV, sox's WAVs and Wave64, numpy's and pandas' CSVs. Run it
# again by hand when a client's output changes; the fuzz build only reads them.
# Usage: fuzz/client_seeds.sh   (needs sigrok-cli, sox and /usr/bin/python3 with numpy, pandas)
set -eu
cd "$(dirname "$0")/corpus"

# sigrok's demo device: analog channels alone, and beside logic ones; a session sigrok-cli made
# from a CSV of its own.
sigrok-cli -d demo --config samplerate=100k --channels A0,A1 --samples 32 -o sigrok/demo-analog.sr
sigrok-cli -d demo --config samplerate=1m --channels D0,D1,A1,A2 --samples 32 \
  -o sigrok/demo-logic-analog.sr
sigrok-cli -d demo --config samplerate=250k --channels A1 --samples 32 -o sigrok/demo-one.sr
sigrok-cli -d demo --config samplerate=100k --channels A0,A1 --samples 16 -O csv >csv/sigrok-analog.csv
sigrok-cli -d demo --config samplerate=100k --channels D0,D1,D2 --samples 16 -O csv \
  >csv/sigrok-logic.csv
printf 'time,a,b\n0,1,-1\n0.001,2,-2\n0.002,3,-3\n0.003,4,-4\n' >"${TMPDIR:-/tmp}/sigrok-in.csv"
sigrok-cli -i "${TMPDIR:-/tmp}/sigrok-in.csv" -I csv:column_formats=t,2a -o sigrok/from-csv.sr
rm -f "${TMPDIR:-/tmp}/sigrok-in.csv"

# sox (-D: no random dither): the codings a WAV comes in, and Wave64.
tones() {  # OUTPUT CHANNELS SOX_OPTION...
  output=$1
  channels=$2
  shift 2
  set -- -D -n -r 8000 -c "$channels" "$@" "$output" synth 0.004 sine 440
  [ "$channels" -ge 2 ] && set -- "$@" sine 700
  [ "$channels" -ge 3 ] && set -- "$@" sine 900
  sox "$@"
}
tones wav/sox-s16.wav 2 -b 16 -e signed-integer
tones wav/sox-u8.wav 2 -b 8 -e unsigned-integer
tones wav/sox-s24.wav 2 -b 24 -e signed-integer
tones wav/sox-s32-mono.wav 1 -b 32 -e signed-integer
tones wav/sox-f32.wav 2 -b 32 -e floating-point
tones wav/sox-f64.wav 2 -b 64 -e floating-point
tones wav/sox-three-channels.wav 3 -b 16 -e signed-integer
tones wav/sox-ulaw.wav 1 -e u-law
tones wav/sox-ima-adpcm.wav 1 -e ima-adpcm
tones wav/sox-f32.w64 2 -b 32 -e floating-point -t w64

# numpy's savetxt (spaces, exponents; with and without a header) and pandas' to_csv (its index
# first; semicolons with a decimal comma).
/usr/bin/python3 - <<'PYTHON'
import numpy as np, pandas as pd
t = np.arange(16) / 1e6
square = np.where(np.arange(16) % 8 < 4, 1.0, -1.0)
sine = np.sin(2 * np.pi * np.arange(16) / 16)
np.savetxt('csv/numpy-spaces.csv', np.column_stack([t, square, sine]))
np.savetxt('csv/numpy-header.csv', np.column_stack([t, square, sine]), delimiter=',',
           header='time,CH1,CH2', comments='')
np.savetxt('csv/numpy-no-time.csv', np.column_stack([square, sine]), delimiter=',', fmt='%.6g')
pd.DataFrame({'time': t, 'CH1': square, 'CH2': sine}).to_csv('csv/pandas-index.csv')
pd.DataFrame({'CH1': square, 'CH2': sine}).to_csv('csv/pandas-semicolon.csv', sep=';',
                                                  decimal=',', index=False)
PYTHON
