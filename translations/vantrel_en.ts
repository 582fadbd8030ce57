<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="ru_RU">
<context>
    <name>ConfigFile</name>
    <message>
        <source>перевод строки</source>
        <translation>a line break</translation>
    </message>
    <message>
        <source>нулевой символ (код 00)</source>
        <translation>a NUL character (code 00)</translation>
    </message>
    <message>
        <source>закрывающую квадратную скобку «]»</source>
        <translation>a closing square bracket &quot;]&quot;</translation>
    </message>
    <message>
        <source>символ «%1», которого нет в кодировке Windows-1251</source>
        <translation>the character &quot;%1&quot;, which Windows-1251 does not have</translation>
    </message>
    <message>
        <source>Файл занят: другая программа записывает в него дольше %1 с. Ничего не записано, повторите попытку.</source>
        <translation>The file is busy: another program has been writing to it for more than %1 s. Nothing was written; try again.</translation>
    </message>
    <message>
        <source>Файл %1 больше %2 МБ (%3 байт): такой файл программа не читает и ничего в него не записывает.</source>
        <translation>File %1 is larger than %2 MB (%3 bytes): the program neither reads nor writes such a file.</translation>
    </message>
</context>
<context>
    <name>ExchangeLogView</name>
    <message>
        <source>Копировать</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Выделить всё</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>Очистить журнал</source>
        <translation>Clear log</translation>
    </message>
    <message>
        <source>Сохранить журнал…</source>
        <translation>Save log…</translation>
    </message>
    <message>
        <source>Сохранить журнал</source>
        <translation>Save log</translation>
    </message>
    <message>
        <source>Журнал (*.txt)</source>
        <translation>Log (*.txt)</translation>
    </message>
    <message>
        <source>Журнал со временем каждой строки (*.txt)</source>
        <translation>Log with the time of each line (*.txt)</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Не удалось записать %1: %2</source>
        <translation>Could not write %1: %2</translation>
    </message>
    <message>
        <source>USB связь не установлена! откройте для связи соответствующий  СОМ порт</source>
        <translation>No USB link! Open the board&apos;s COM port first</translation>
    </message>
    <message>
        <source>ПРОВЕРКИ СВЯЗИ &lt;------------------</source>
        <translation>LINK CHECK &lt;----------------------</translation>
    </message>
    <message>
        <source>ВПЕРЁД----------------------------------&gt;</source>
        <translation>FORWARD----------------------------&gt;</translation>
    </message>
    <message>
        <source>НАЗАД------------------------------------&gt;</source>
        <translation>BACKWARD--------------------------&gt;</translation>
    </message>
    <message>
        <source>СТОП---------------------------------------&gt;</source>
        <translation>STOP--------------------------------------&gt;</translation>
    </message>
    <message>
        <source>УСТ. ЧАСТОТУ------------------------&gt;</source>
        <translation>SET FREQUENCY----------------&gt;</translation>
    </message>
    <message>
        <source>ЧИТАТЬ. ЧАСТОТУ&lt;------------------</source>
        <translation>READ FREQUENCY&lt;------------</translation>
    </message>
    <message>
        <source>ЧИТАТЬ.ТОК&lt;---------------------------</source>
        <translation>READ CURRENT&lt;------------------</translation>
    </message>
    <message>
        <source>МАХ ТОК ЧАСТОТНИКА&lt;-----------</source>
        <translation>CONVERTER MAX CURRENT&lt;---</translation>
    </message>
    <message>
        <source>СБРОС ALARM -------------------------&gt;</source>
        <translation>ALARM RESET -------------------&gt;</translation>
    </message>
    <message>
        <source>Изделие Vantrel (конфигуратор)</source>
        <translation>Vantrel device (configurator)</translation>
    </message>
    <message>
        <source>Закрыть СОМ порт</source>
        <translation>Close COM port</translation>
    </message>
    <message>
        <source>Открыть СОМ порт</source>
        <translation>Open COM port</translation>
    </message>
    <message>
        <source>Версия прошивки </source>
        <translation>Firmware version </translation>
    </message>
    <message>
        <source>связь по USB (светодиоды на плате)</source>
        <translation>USB link check (LEDs on the board)</translation>
    </message>
    <message>
        <source>цикл</source>
        <translation>loop</translation>
    </message>
    <message>
        <source>Адрес ProfiBus DP</source>
        <translation>ProfiBus DP address</translation>
    </message>
    <message>
        <source>читает записанные значения из ROM программы контроллера</source>
        <translation>reads the values stored in the controller&apos;s program ROM</translation>
    </message>
    <message>
        <source>Прочитать FlashROM</source>
        <translation>Read FlashROM</translation>
    </message>
    <message>
        <source>данные из файла cfg.ini</source>
        <translation>data from cfg.ini</translation>
    </message>
    <message>
        <source>новое имя конфигурации</source>
        <translation>new configuration name</translation>
    </message>
    <message>
        <source>Перед программированием контроллера установите JP4  и JP2 или JP3  для  сохранения данной конфигурации. После программирования  снемите JP4 и оставте JP2 или JP3  куда  была записана  конфигурация.   </source>
        <translation>Before programming the controller, fit JP4 and JP2 or JP3 to keep this configuration. After programming, remove JP4 and leave JP2 or JP3, whichever the configuration was written to.</translation>
    </message>
    <message>
        <source>JP1 не конфигурировать  т.к. он прошит один раз и только для работы с                ВЕСПЕР Е3-9100 .                но можно тестировать в окне &quot;TEST&quot;</source>
        <translation>Do not configure JP1: it is programmed once, for the VESPER E3-9100 only, but it can be tried in the &quot;TEST&quot; window</translation>
    </message>
    <message>
        <source>Прочитать конфигугацию</source>
        <translation>Read configuration</translation>
    </message>
    <message>
        <source>Создать новую конигурацию</source>
        <translation>Create new configuration</translation>
    </message>
    <message>
        <source>Сохранить в cfg.ini</source>
        <translation>Save to cfg.ini</translation>
    </message>
    <message>
        <source>Пакет должен содержать чётное количество байт и заканчиваться символом &quot; | &quot; =&gt;0x7C</source>
        <translation>A packet must hold an even number of bytes and end with &quot; | &quot; =&gt;0x7C</translation>
    </message>
    <message>
        <source>максимальное количество байт в команде не должно превышать 10  без &quot;|&quot;</source>
        <translation>a command holds at most 10 bytes, not counting &quot;|&quot;</translation>
    </message>
    <message>
        <source>команды</source>
        <translation>commands</translation>
    </message>
    <message>
        <source> Ок!</source>
        <translation> Ok!</translation>
    </message>
    <message>
        <source>ОКНО   &quot;TEST&quot;</source>
        <translation>&quot;TEST&quot; WINDOW</translation>
    </message>
    <message>
        <source>Если нет команды &quot;МАХ ТОК ЧАСТОТНИКА&quot;  можно установить в ручную, надо  записать  его в  3-й байт в hex-формате  и  сохранить в конфигурации. Это  надо для расчёта тока  нагрузки  который будет отсылаться в ответе по PROFIBUS DP.  Слева отметить  чекбокс.</source>
        <translation>Without a &quot;CONVERTER MAX CURRENT&quot; command the current can be set by hand: write it into the 3rd byte in hex and save it in the configuration. The board needs it to work out the load current it reports over PROFIBUS DP. Tick the box on the left.</translation>
    </message>
    <message>
        <source>Записать в FlashROM</source>
        <translation>Write to FlashROM</translation>
    </message>
    <message>
        <source>Записать конфигурацию в контроллер</source>
        <translation>Write configuration to controller</translation>
    </message>
    <message>
        <source>проверить команды до записи в контроллер.                 запись происходит сразу всех 9-ти    команд в память </source>
        <translation>check the commands before writing to the controller: all 9 commands are written to memory at once</translation>
    </message>
    <message>
        <source>обмен USB &lt;---&gt; Vantrel</source>
        <translation>exchange USB &lt;---&gt; Vantrel</translation>
    </message>
    <message>
        <source>ОБ/МИН:</source>
        <translation>RPM:</translation>
    </message>
    <message>
        <source>ЧАСТОТА (Hz):</source>
        <translation>FREQ. (Hz):</translation>
    </message>
    <message>
        <source>ТОК НАГР (A):</source>
        <translation>LOAD CUR. (A):</translation>
    </message>
    <message>
        <source>масштаб  &quot;Y&quot;=1А  (50A/10) </source>
        <translation>scale &quot;Y&quot;=1A (50A/10) </translation>
    </message>
    <message>
        <source>Сброс</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Команда в строке %1 «%2» (%3) содержит %4. Такая команда испортит файл cfg.ini: ничего не записано, исправьте команду!</source>
        <translation>The command in row %1 &quot;%2&quot; (%3) holds %4. Such a command would break cfg.ini: nothing was written, correct the command!</translation>
    </message>
    <message>
        <source>Имя в поле «новое имя конфигурации» содержит %1. Такое имя испортит файл cfg.ini: ничего не записано, исправьте имя!</source>
        <translation>The name in &quot;new configuration name&quot; holds %1. Such a name would break cfg.ini: nothing was written, correct the name!</translation>
    </message>
    <message>
        <source>создайте новое имя конфигурации, а затем редактируйте!</source>
        <translation>create a new configuration name, then edit!</translation>
    </message>
    <message>
        <source>Имя конфигурации, выбранной в списке, содержит %1. Такое имя испортит файл cfg.ini: ничего не записано.</source>
        <translation>The name of the configuration chosen in the list holds %1. Such a name would break cfg.ini: nothing was written.</translation>
    </message>
    <message>
        <source>Заменить конфигурацию «%1» текстами из полей? Она ещё не загружалась в поля.</source>
        <translation>Replace configuration &quot;%1&quot; with the texts of the fields? It has not been loaded into the fields yet.</translation>
    </message>
    <message>
        <source>Версия прошивки</source>
        <translation>Firmware version</translation>
    </message>
    <message>
        <source>Контроллер не ответил на порту %1: проверьте порт, кабель и питание платы.</source>
        <translation>The controller did not answer on port %1: check the port, the cable and the board&apos;s power.</translation>
    </message>
    <message>
        <source>В полях команд теперь только «|»: не записывайте их в контроллер.</source>
        <translation>The command fields now hold only &quot;|&quot;: do not write them into the controller.</translation>
    </message>
    <message>
        <source>Изображение PNG %1×%2 (*.png)</source>
        <translation>PNG picture %1×%2 (*.png)</translation>
    </message>
    <message>
        <source>Сохранить изображение</source>
        <translation>Save picture</translation>
    </message>
    <message>
        <source>Экспорт данных</source>
        <translation>Export data</translation>
    </message>
    <message>
        <source>Данные CSV (*.csv)</source>
        <translation>CSV data (*.csv)</translation>
    </message>
    <message>
        <source>МОНИТОР</source>
        <translation>MONITOR</translation>
    </message>
    <message>
        <source>Сохранить изображение…</source>
        <translation>Save picture…</translation>
    </message>
    <message>
        <source>Экспорт данных…</source>
        <translation>Export data…</translation>
    </message>
    <message>
        <source>Введите ток в Амперах            (3-й байт в формате Hex)</source>
        <translation>Enter the current in amperes (3rd byte, in hex)</translation>
    </message>
    <message>
        <source>Записывать в файл…</source>
        <translation>Record to file…</translation>
    </message>
    <message>
        <source>Остановить запись</source>
        <translation>Stop recording</translation>
    </message>
    <message>
        <source>Записывать в файл</source>
        <translation>Record to file</translation>
    </message>
    <message>
        <source>Запись остановлена: не удалось записать %1: %2</source>
        <translation>Recording stopped: could not write %1: %2</translation>
    </message>
</context>
</TS>
