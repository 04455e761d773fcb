#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Time from a receipt's cut to its preview: sends a receipt up to its last cut, waits, then
# the cut, and times until virtual-printer says the preview is written; N times.
#   bench/cut_to_preview.py VIRTUAL_PRINTER RECEIPT N
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
vp, receipt_path, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = open(receipt_path, 'rb').read()
cut = bytes([0x1d, 0x56, 0x42, 0])  # GS V 66 0, as the receipt ends
body = data[:data.rindex(cut)]
out = tempfile.mkdtemp()
p = subprocess.Popen([vp, '--listen', '127.0.0.1:0', '--png', out], stdout=subprocess.PIPE,
                     text=True, env=dict(os.environ, QT_QPA_PLATFORM='offscreen'))
port = None
while port is None:
    m = re.search(r'127\.0\.0\.1:(\d+)', p.stdout.readline())
    port = int(m.group(1)) if m else None
s = socket.create_connection(('127.0.0.1', port))
times = []
for i in range(n):
    s.sendall(body)
    time.sleep(0.3)
    t0 = time.perf_counter()
    s.sendall(cut)
    line = ''
    while not line.startswith('# preview:'):  # a preview or the end of its output
        line = p.stdout.readline()
        if not line:
            sys.exit('virtual-printer ended without a preview')
    times.append((time.perf_counter() - t0) * 1000)
s.close()
p.send_signal(signal.SIGTERM)
p.communicate(timeout=10)
shutil.rmtree(out)
times.sort()
print(f"{n} receipts: cut to preview line median {times[len(times)//2]:.1f} ms, max {times[-1]:.1f} ms")
