# What the terminal tests share: a UTF-8 locale, a home folder of their own, hostsim spawned
# on a pseudo-terminal, and waiting with a message when what is wanted does not come.
lassign $argv hostsim source work
set timeout 30
encoding system utf-8
log_user 0

proc fail {why} {
    puts stderr "FAIL: $why"
    catch {puts stderr "---- last output:\n$::expect_out(buffer)"}
    exit 1
}

proc pass {} {
    puts "passed"
    exit 0
}

proc start_work {} {
    global work env
    file delete -force $work
    file mkdir $work
    set env(HOME) $work
    set env(LANG) C.UTF-8
    set env(LC_ALL) C.UTF-8
    set env(TERM) xterm
    catch {unset env(INPUTRC)}
}

proc spawn_hostsim {args} {
    global hostsim spawn_id stty_init
    set stty_init "rows 40 columns 120"
    eval spawn -noecho $hostsim $args
}

# Waits for the regular expression pattern in what hostsim shows.
proc want {pattern what} {
    global expect_out
    expect {
        -re $pattern {}
        timeout { fail "timed out waiting for $what" }
        eof { fail "hostsim ended while waiting for $what" }
    }
}

# A control key as a person types it: after the editor has taken the terminal for the next
# line. A Ctrl-D typed ahead while the terminal is still in line mode reaches the editor as a
# NUL, not as the end of input, and the session would wait on.
proc send_key {key} {
    sleep 0.5
    send $key
}

# Ctrl-D: the end of the acts.
proc send_end {} {
    send_key "\004"
}

# Waits for hostsim to end and checks its exit status.

proc expect_end {status} {
    expect {
        eof {}
        timeout { fail "hostsim did not end" }
    }
    lassign [wait] pid spawned os_error code
    if {$code != $status} { fail "exit status $code, expected $status" }
}
