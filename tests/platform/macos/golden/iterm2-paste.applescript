tell application "iTerm2"
    set theText to the clipboard as text
    -- Pass 0: exact tty match (resolved from transcript)
    if "/dev/ttys003" is not "" then
        repeat with w in windows
            repeat with t in tabs of w
                repeat with s in sessions of t
                    if tty of s is "/dev/ttys003" then
                        select t
                        select s
                        activate
                        tell s to write text theText
                        return true
                    end if
                end repeat
            end repeat
        end repeat
    end if
    -- First pass: match by cwd path in session
    repeat with w in windows
        repeat with t in tabs of w
            repeat with s in sessions of t
                set sessionName to name of s
                set sessionPath to path of s
                if sessionName contains "claude" and (sessionPath contains "my \"odd\" dir\\back's – café" or sessionName contains "my \"odd\" dir\\back's – café") then
                    select t
                    select s
                    activate
                    tell s to write text theText
                    return true
                end if
            end repeat
        end repeat
    end repeat
    -- Second pass: any claude session
    repeat with w in windows
        repeat with t in tabs of w
            repeat with s in sessions of t
                set sessionName to name of s
                if sessionName contains "claude" then
                    select t
                    select s
                    activate
                    tell s to write text theText
                    return true
                end if
            end repeat
        end repeat
    end repeat
    -- Third pass: cwd folder only (claude process may have exited)
    repeat with w in windows
        repeat with t in tabs of w
            repeat with s in sessions of t
                set sessionPath to path of s
                if sessionPath contains "my \"odd\" dir\\back's – café" then
                    select t
                    select s
                    activate
                    tell s to write text theText
                    return true
                end if
            end repeat
        end repeat
    end repeat
end tell
return false
