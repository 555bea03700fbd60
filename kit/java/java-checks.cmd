@echo off
rem Runs the Java checks of the test kit with one Windows Java runtime:
rem
rem   java-checks.cmd "C:\path\to\jre"
rem
rem Three runs, one result line each ("PASS name 1.2s", "FAIL name 1.2s why",
rem "SKIP name 1.2s why"), on the console and appended to KIT_RESULTS and
rem KIT_LOG; KIT_LOG also gets every run's whole output:
rem   java-checks-<bits>             the check program, which calls every native
rem   java-checks-<bits>-Xcheck-jni  the same with the JVM's strict JNI checks
rem   lorvex-java-<bits>             Lorvex.exe starting this runtime through a
rem                                  junction, with a probe class of ours
rem <bits> is the runtime's word size; it picks Kelbrin.dll or Kelbrin64.dll
rem (and Ostrel64.dll on 64 bits). run-tests.cmd sets KIT_DIR, KIT_LOG and
rem KIT_RESULTS; by hand they default to the kit around this file and to
rem java-checks.log and java-checks.results beside it.
setlocal EnableExtensions DisableDelayedExpansion

set "RUNTIME=%~1"
if "%RUNTIME%"=="" goto usage
if "%RUNTIME:~-1%"=="\" set "RUNTIME=%RUNTIME:~0,-1%"
set "JAVA_DIR=%~dp0"
if not defined KIT_DIR for %%d in ("%JAVA_DIR%..") do set "KIT_DIR=%%~fd\"
if not defined KIT_LOG set "KIT_LOG=%JAVA_DIR%java-checks.log"
if not defined KIT_RESULTS set "KIT_RESULTS=%JAVA_DIR%java-checks.results"
set "JAR=%JAVA_DIR%@JAR_NAME@"
set "JAVA=%RUNTIME%\bin\java.exe"
set "SECONDS=0.0"
set "WORK=%TEMP%\zantiq-java-checks-%RANDOM%%RANDOM%"
mkdir "%WORK%" 2>nul

>>"%KIT_LOG%" echo.
>>"%KIT_LOG%" echo ==== Java runtime: %RUNTIME%
if not exist "%JAR%" (
  call :fail_fixed java-checks "the kit has no java\@JAR_NAME@"
  goto end
)
if not exist "%JAVA%" (
  call :fail_fixed java-checks "the runtime folder given has no bin\java.exe"
  goto end
)

rem The runtime's word size, as the JVM itself tells it.
set "BITS="
"%JAVA%" -XshowSettings:properties -version >"%WORK%\settings.txt" 2>&1
type "%WORK%\settings.txt" >>"%KIT_LOG%"
findstr /c:"sun.arch.data.model = 64" "%WORK%\settings.txt" >nul && set "BITS=64"
findstr /c:"sun.arch.data.model = 32" "%WORK%\settings.txt" >nul && set "BITS=32"
if not defined BITS (
  call :fail_fixed java-checks "the runtime did not start or told no word size, see the log"
  goto end
)
set "BRIDGE=%KIT_DIR%win32\Kelbrin.dll"
if "%BITS%"=="64" set "BRIDGE=%KIT_DIR%win64\Kelbrin64.dll"

rem Whether the shell's elevation needs no prompt here: net session answers
rem only in an elevated process; EnableLUA 0 means UAC is off.
set "ELEVATION=prompt"
net session >nul 2>&1
if not errorlevel 1 set "ELEVATION=elevated"
if "%ELEVATION%"=="prompt" call :uac_off

call :checks "java-checks-%BITS%" ""
call :checks "java-checks-%BITS%-Xcheck-jni" "-Xcheck:jni"
call :launcher "lorvex-java-%BITS%"

:end
rd /s /q "%WORK%" 2>nul
endlocal
exit /b 0

:usage
echo usage: java-checks.cmd "C:\path\to\jre"
exit /b 2

rem ---------------------------------------------------------------------------

:checks
set "NAME=%~1"
set "OPTION=%~2"
set "OUT=%WORK%\%NAME%.txt"
>>"%KIT_LOG%" echo.
>>"%KIT_LOG%" echo ==== %NAME%
call :clock START
"%JAVA%" %OPTION% "-Dchecks.win32=%KIT_DIR%win32" "-Dchecks.win64=%KIT_DIR%win64" "-Dchecks.windowStyle=%KIT_DIR%win32\window_style.exe" "-Dchecks.elevation=%ELEVATION%" -cp "%JAR%" com.mervalon.nativechecks.NativeChecks >"%OUT%" 2>&1
set "CODE=%ERRORLEVEL%"
call :clock END
call :judge
exit /b

:launcher
set "NAME=%~1"
set "OUT=%WORK%\%NAME%.txt"
>>"%KIT_LOG%" echo.
>>"%KIT_LOG%" echo ==== %NAME%
call :clock START
"%KIT_DIR%win32\lorvex_real_java.exe" "%KIT_DIR%win32\Lorvex.exe" "%RUNTIME%" "%JAR%" "%BRIDGE%" >"%OUT%" 2>&1
set "CODE=%ERRORLEVEL%"
call :clock END
call :judge
exit /b

rem The run's output goes to the log. A class of the jar judges the whole
rem output and the exit code and prints the result line, which type copies
rem to the console, the log and the results.
:judge
call :seconds
type "%OUT%" >>"%KIT_LOG%"
"%JAVA%" -cp "%JAR%" com.mervalon.nativechecks.RunVerdict "%NAME%" "%OUT%" "%CODE%" "%SECONDS%" >"%WORK%\verdict.txt" 2>&1
if errorlevel 1 (
  type "%WORK%\verdict.txt" >>"%KIT_LOG%"
  call :fail_fixed "%NAME%" "the runtime could not judge the output, see the log"
  exit /b
)
type "%WORK%\verdict.txt"
type "%WORK%\verdict.txt" >>"%KIT_LOG%"
type "%WORK%\verdict.txt" >>"%KIT_RESULTS%"
exit /b

:uac_off
reg query "HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Policies\System" /v EnableLUA 2>nul | findstr /c:"0x0" >nul
if not errorlevel 1 set "ELEVATION=uac-off"
exit /b

rem A fixed text of ours only: cmd would read characters such as < > & in
rem any other text as its own.
:fail_fixed
if "%SECONDS%"=="?" set "SECONDS=0.0"
echo FAIL %~1 %SECONDS%s %~2
>>"%KIT_LOG%" echo FAIL %~1 %SECONDS%s %~2
>>"%KIT_RESULTS%" echo FAIL %~1 %SECONDS%s %~2
exit /b

rem Centiseconds since midnight from %TIME% ("H:MM:SS.cc", separators as the
rem locale has them); -1 when it has another form (Wine's has no seconds).
:clock
set "NOW=%TIME: =0%"
set "%~1=-1"
if "%NOW:~8,1%"=="" exit /b
if not "%NOW:~11,1%"=="" exit /b
set /a "%~1=((1%NOW:~0,2%-100)*3600+(1%NOW:~3,2%-100)*60+(1%NOW:~6,2%-100))*100+(1%NOW:~9,2%-100)"
exit /b

rem The run's seconds with one decimal, or "?" without a clock (the verdict
rem then takes the program's own count).
:seconds
set "SECONDS=?"
if %START% lss 0 exit /b
if %END% lss 0 exit /b
set /a "CS=END-START"
if %CS% lss 0 set /a "CS+=8640000"
set /a "WHOLE=CS/100, TENTH=CS%%100/10"
set "SECONDS=%WHOLE%.%TENTH%"
exit /b
