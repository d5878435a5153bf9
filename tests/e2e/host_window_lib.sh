# Sourced by the end-to-end scenarios; needs $host_window.
# A black host window at 100,100 of 300 x 200, driven through a fifo.
open_host() {
  rm -f host.in; mkfifo host.in
  "$host_window" 100 100 300 200 000000 < host.in > host.out & hostpid=$!
  exec 7> host.in
  for i in $(seq 50); do [ -s host.out ] && break; sleep 0.05; done
  hostid=$(head -1 host.out)
}
destroy_host() { echo destroy >&7; }
close_host() { echo quit >&7; exec 7>&-; wait $hostpid; }
