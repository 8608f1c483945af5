tell application "Terminal"
    if not running then return false
    set theText to the clipboard as text
    -- Pass 0: exact tty match (resolved from transcript)
    if "/dev/ttys003" is not "" then
        repeat with w in windows
            try
                repeat with i from 1 to count of tabs of w
                    try
                        set t to tab i of w
                        if tty of t is "/dev/ttys003" then
                            set selected tab of w to t
                            set index of w to 1
                            activate
                            do script theText in t
                            return true
                        end if
                    end try
                end repeat
            end try
        end repeat
    end if
    -- Pass 1: claude process + cwd match via tty lsof
    repeat with w in windows
        try
            repeat with i from 1 to count of tabs of w
                try
                    set t to tab i of w
                    set procs to processes of t
                    set hasClaude to false
                    repeat with p in procs
                        if p contains "claude" then
                            set hasClaude to true
                            exit repeat
                        end if
                    end repeat
                    if hasClaude then
                        set tabTty to tty of t
                        set cwdCheck to do shell script "lsof -a -d cwd -Fn $(lsof -t " & quoted form of tabTty & " 2>/dev/null | sed 's/^/-p /') 2>/dev/null | grep '^n' | cut -c2-"
                        if cwdCheck contains "/Users/me/my \"odd\" dir\\back's – café" then
                            set selected tab of w to t
                            set index of w to 1
                            activate
                            do script theText in t
                            return true
                        end if
                    end if
                end try
            end repeat
        end try
    end repeat
    -- Pass 2: any tab with claude process
    repeat with w in windows
        try
            repeat with i from 1 to count of tabs of w
                try
                    set t to tab i of w
                    set procs to processes of t
                    repeat with p in procs
                        if p contains "claude" then
                            set selected tab of w to t
                            set index of w to 1
                            activate
                            do script theText in t
                            return true
                        end if
                    end repeat
                end try
            end repeat
        end try
    end repeat
    -- Pass 3: cwd match only (claude process may have exited)
    repeat with w in windows
        try
            repeat with i from 1 to count of tabs of w
                try
                    set t to tab i of w
                    set tabTty to tty of t
                    set cwdCheck to do shell script "lsof -a -d cwd -Fn $(lsof -t " & quoted form of tabTty & " 2>/dev/null | sed 's/^/-p /') 2>/dev/null | grep '^n' | cut -c2-"
                    if cwdCheck contains "/Users/me/my \"odd\" dir\\back's – café" then
                        set selected tab of w to t
                        set index of w to 1
                        activate
                        do script theText in t
                        return true
                    end if
                end try
            end repeat
        end try
    end repeat
end tell
return false
