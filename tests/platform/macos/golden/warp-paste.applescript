tell application "Warp"
    activate
    delay 0.15
end tell
tell application "System Events"
    tell process "Warp"
        keystroke "v" using command down
        delay 0.05
        keystroke return
    end tell
end tell
return true
