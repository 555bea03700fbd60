@echo off
rem Zantiq-Native-tests-@PROJECT_VERSION@: runs every test program of this kit
rem on this machine, one line per program (PASS, FAIL or SKIP, its name, its
rem seconds, and for FAIL and SKIP why), and ends with the line
rem "N passed, M failed, K skipped". run-tests.log beside this file gets the
rem same lines and every program's whole output. The exit code is 1 when
rem anything failed, the runner's own verdict included. See README.txt.
rem
rem   run-tests.cmd [--java DIR]...
rem
rem DIR is the folder of a Windows Java runtime (the one that holds bin\java.exe);
rem without --java, JAVA_HOME's runtime is checked when it is set.
rem
rem Only plain cmd.exe constructs that Wine's cmd understands as well (no "||"
rem nor "&&": Wine's cmd takes "type nul >file || ..." as failed); every path
rem in quotes (the kit's folder may hold blanks, "&", "!" or parentheses); no
rem delayed expansion.
setlocal EnableExtensions DisableDelayedExpansion
set "KIT_DIR=%~dp0"
set "KIT_LOG=%~dp0run-tests.log"
set "KIT_RESULTS=%~dp0run-tests.results"
set "KIT_JAVA_LIST=%~dp0run-tests.java"
set "KIT_JAVA_ANY="
type nul >"%KIT_LOG%"
type nul >"%KIT_RESULTS%"
type nul >"%KIT_JAVA_LIST%"
if not exist "%KIT_JAVA_LIST%" goto cannot_write

:arguments
if "%~1"=="" goto arguments_done
if /i "%~1"=="--java" goto java_argument
if "%~1"=="/?" goto usage
if /i "%~1"=="--help" goto usage
echo run-tests: unknown argument: %1
goto usage_error

:java_argument
if "%~2"=="" goto java_argument_missing
>>"%KIT_JAVA_LIST%" echo "%~2"
set "KIT_JAVA_ANY=1"
shift
shift
goto arguments

:java_argument_missing
echo run-tests: --java needs the folder of a Java runtime
goto usage_error

:arguments_done
if defined KIT_JAVA_ANY goto java_chosen
if not defined JAVA_HOME goto java_chosen
>>"%KIT_JAVA_LIST%" echo "%JAVA_HOME:"=%"
set "KIT_JAVA_ANY=1"
:java_chosen

rem The runner of the system's own word size; it starts the programs of both.
set "KIT_RUNNER=%KIT_DIR%win32\kit_runner.exe"
if /i "%PROCESSOR_ARCHITECTURE%"=="AMD64" set "KIT_RUNNER=%KIT_DIR%win64\kit_runner.exe"
if /i "%PROCESSOR_ARCHITEW6432%"=="AMD64" set "KIT_RUNNER=%KIT_DIR%win64\kit_runner.exe"
if not exist "%KIT_RUNNER%" goto no_runner

echo run-tests: Zantiq-Native-tests-@PROJECT_VERSION@, the whole output in "%KIT_LOG%"
>>"%KIT_LOG%" echo Zantiq-Native-tests-@PROJECT_VERSION@: "%~f0"
"%KIT_RUNNER%" about >>"%KIT_LOG%"

rem The runner's exit code is its verdict on a folder: it is kept, so that a
rem runner that failed without writing a result line fails the run too.
set "KIT_RUNNER_FAILED="
"%KIT_RUNNER%" run "%KIT_DIR%win32"
if %ERRORLEVEL% neq 0 set "KIT_RUNNER_FAILED=of win32 ended with exit code %ERRORLEVEL%"
"%KIT_RUNNER%" run "%KIT_DIR%win64"
if %ERRORLEVEL% neq 0 set "KIT_RUNNER_FAILED=of win64 ended with exit code %ERRORLEVEL%"

if not defined KIT_JAVA_ANY call :record SKIP java-checks "no Java runtime given: run-tests.cmd --java C:\path\to\jre (repeatable), or set JAVA_HOME"
for /f "usebackq delims=" %%j in ("%KIT_JAVA_LIST%") do call :java_checks %%j

set /a KIT_PASSED=0
set /a KIT_FAILED=0
set /a KIT_SKIPPED=0
for /f "usebackq tokens=1" %%w in ("%KIT_RESULTS%") do call :count %%w
if not defined KIT_RUNNER_FAILED goto counted
if %KIT_FAILED% gtr 0 goto counted
call :record FAIL kit_runner "the runner %KIT_RUNNER_FAILED% and wrote no FAIL line: see run-tests.log"
set /a KIT_FAILED+=1
:counted
echo %KIT_PASSED% passed, %KIT_FAILED% failed, %KIT_SKIPPED% skipped
>>"%KIT_LOG%" echo %KIT_PASSED% passed, %KIT_FAILED% failed, %KIT_SKIPPED% skipped
del /q "%KIT_JAVA_LIST%" 2>nul
if %KIT_FAILED% gtr 0 exit /b 1
exit /b 0

rem One Java runtime: the kit's Java checks (java\java-checks.cmd) write their
rem own result lines to KIT_RESULTS and their output to KIT_LOG.
:java_checks
if not exist "%KIT_DIR%java\java-checks.cmd" goto no_java_checks
call "%KIT_DIR%java\java-checks.cmd" "%~1"
goto :eof
:no_java_checks
call :record FAIL java-checks "this kit has no java\java-checks.cmd: a Java runtime was given but cannot be checked"
goto :eof

rem A result line of this script's own: %1 PASS, FAIL or SKIP, %2 the name,
rem %3 why (in quotes).
:record
echo %~1 %~2 0.0s %~3
>>"%KIT_RESULTS%" echo %~1 %~2 0.0s %~3
>>"%KIT_LOG%" echo %~1 %~2 0.0s %~3
goto :eof

:count
if "%~1"=="PASS" set /a KIT_PASSED+=1
if "%~1"=="FAIL" set /a KIT_FAILED+=1
if "%~1"=="SKIP" set /a KIT_SKIPPED+=1
goto :eof

:no_runner
echo run-tests: "%KIT_RUNNER%" is missing: unpack the whole kit, with its folders win32 and win64
exit /b 1

:cannot_write
echo run-tests: cannot write in "%KIT_DIR%": unpack the kit into a folder of your own
exit /b 1

:usage
echo usage: run-tests.cmd [--java DIR]...
echo   DIR: the folder of a Windows Java runtime, the one that holds bin\java.exe;
echo   without --java, the runtime of JAVA_HOME when it is set. See README.txt.
exit /b 0

:usage_error
echo usage: run-tests.cmd [--java DIR]...
exit /b 2
