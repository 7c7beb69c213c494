# The BMC simulator of the boot tests (sourced, after processes.sh): ipmi_sim
# on free loopback ports with the LAN channel the host reads the SEL over and
# the VM channel QEMU's KCS interface talks to (bmc_sim_qemu_args).

# A port is taken when any local TCP or UDP socket (v4 or v6) is bound to it.
port_in_use() {
  local hex
  hex=$(printf '%04X' "$1")
  cat /proc/net/tcp /proc/net/tcp6 /proc/net/udp /proc/net/udp6 2>/dev/null |
    awk -v p=":$hex" 'NR > 1 && substr($2, length($2) - 4) == p { found = 1 } END { exit !found }'
}

# The inodes of the sockets bound to port $2 over $1: listening ones for tcp,
# every one for udp.
port_socket_inodes() {
  local hex listening=0
  hex=$(printf '%04X' "$2")
  [ "$1" = tcp ] && listening=1
  cat /proc/net/"$1" /proc/net/"$1"6 2>/dev/null |
    awk -v p=":$hex" -v l="$listening" 'NR > 1 && substr($2, length($2) - 4) == p && (!l || $4 == "0A") { print $10 }'
}

# The inodes of the sockets that process $1 holds open.
process_socket_inodes() {
  local fd target
  for fd in /proc/"$1"/fd/*; do
    target=$(readlink "$fd" 2>/dev/null) || continue
    case "$target" in
      "socket:["*"]") target=${target#socket:[}; echo "${target%]}" ;;
    esac
  done
}

# Process $1 itself holds the socket bound to port $3 over $2, not merely
# some process.
holds_port() {
  local mine inode
  mine=$(process_socket_inodes "$1")
  for inode in $(port_socket_inodes "$2" "$3"); do
    grep -qx "$inode" <<<"$mine" && return 0
  done
  return 1
}

free_port() {
  local port
  for _ in $(seq 1 200); do
    port=$((20000 + RANDOM % 40000))
    if ! port_in_use "$port" && [ "$port" != "${1:-}" ]; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

# Its configuration is firmware/bmc_sim/: lan.conf (the LAN channel on
# @LAN_PORT@, user "ipmiusr" with password "test") and sim.emu, whose SDR
# repository holds one record, the BMC's own management controller device
# locator (type 0x12, slave address 0x20, device ID string "simbmc"):
# ipmitool's sel elist reads the repository to name sensors and, finding it
# empty, prints error lines; FreeIPMI refuses to cache it. The VM channel
# QEMU talks to is added here.
bmc_sim_config=$(cd "$(dirname "${BASH_SOURCE[0]}")/bmc_sim" && pwd)

# bmc_sim_start DIR: starts ipmi_sim with its configuration, log and a fresh
# state directory under DIR, on free loopback ports; retried with other ports
# when it does not come up alive and bound to both of them itself. Sets
# sim_pid (tracked through processes.sh), lan_port and vm_port; calls the
# caller's die with the reason when three attempts fail.
bmc_sim_start() {
  local dir=$1 started=0 attempt why proto_port proto port
  for attempt in 1 2 3; do
    lan_port=$(free_port) || die "no free loopback port for the BMC's LAN channel"
    vm_port=$(free_port "$lan_port") || die "no free loopback port for the BMC's VM channel"
    rm -rf "$dir/state"
    mkdir -p "$dir/state"
    sed "s/@LAN_PORT@/$lan_port/" "$bmc_sim_config/lan.conf" >"$dir/lan.conf"
    echo "serial 15 127.0.0.1 $vm_port codec VM" >>"$dir/lan.conf"
    cp "$bmc_sim_config/sim.emu" "$dir/sim.emu"
    ipmi_sim -c "$dir/lan.conf" -f "$dir/sim.emu" -s "$dir/state" -n </dev/null >"$dir/ipmi_sim.log" 2>&1 &
    sim_pid=$!
    process_track "$sim_pid"
    why=""
    for _ in $(seq 1 100); do
      if ! kill -0 "$sim_pid" 2>/dev/null; then
        process_wait "$sim_pid"
        why="it exited with status $?"
        sim_pid=""
        break
      fi
      if holds_port "$sim_pid" tcp "$vm_port" && holds_port "$sim_pid" udp "$lan_port"; then
        started=1
        break
      fi
      sleep 0.1
    done
    [ "$started" -eq 1 ] && break
    [ -n "$why" ] || why="it is running but has not bound both ports within 10 s"
    for proto_port in "tcp:$vm_port" "udp:$lan_port"; do
      proto=${proto_port%%:*}
      port=${proto_port#*:}
      if [ -n "$(port_socket_inodes "$proto" "$port")" ] &&
        { [ -z "$sim_pid" ] || ! holds_port "$sim_pid" "$proto" "$port"; }; then
        why="$why; $proto port $port is held by another process"
      fi
    done
    echo "ipmi_sim did not come up on LAN 127.0.0.1:$lan_port, VM 127.0.0.1:$vm_port" \
      "(attempt $attempt of 3): $why. Its output:" >&2
    sed 's/^/    /' "$dir/ipmi_sim.log" >&2
    [ -z "$sim_pid" ] || process_end "$sim_pid" 2
    sim_pid=""
  done
  [ "$started" -eq 1 ] || die "no ipmi_sim of this test could be started and bound on free loopback ports in 3 attempts; nothing booted"
}

# QEMU's arguments for a KCS interface at 0xCA2 connected to the simulator's
# VM channel, as boot_test.sh takes them.
bmc_sim_qemu_args() {
  bmc_qemu_args=(--qemu-arg -chardev --qemu-arg "socket,id=ipmi0,host=127.0.0.1,port=$vm_port,reconnect=10"
                 --qemu-arg -device --qemu-arg "ipmi-bmc-extern,chardev=ipmi0,id=bmc0"
                 --qemu-arg -device --qemu-arg "isa-ipmi-kcs,bmc=bmc0,irq=5")
}
